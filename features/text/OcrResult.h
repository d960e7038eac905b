#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// One word the engine read, in the coordinates of the image it was given (the scaled one).
struct COcrWord {
    std::string m_strText;  // UTF-8
    cv::Rect m_box;
    float m_fConfidence = 0;  // 0 to 100
    int m_nLine = 0;          // running number of the text line within the image
};

// What the engine read in one image, as kept in the cache.
struct COcrResult {
    cv::Size m_imageSize;   // the file's image
    cv::Size m_scaledSize;  // the image the engine read, longer side at most the settings' limit
    bool m_bTimedOut = false;  // the deadline stopped the engine; m_words is what it had read
    std::vector<COcrWord> m_words;
};

// A word's box in the coordinates of the file's image, for showing it over that image.
inline cv::Rect BoxInImage(const COcrResult& result, const cv::Rect& box) {
    if (result.m_scaledSize.width <= 0 || result.m_scaledSize.height <= 0) return box;
    const double sx = static_cast<double>(result.m_imageSize.width) / result.m_scaledSize.width;
    const double sy = static_cast<double>(result.m_imageSize.height) / result.m_scaledSize.height;
    const cv::Point topLeft(cvRound(box.x * sx), cvRound(box.y * sy));
    const cv::Point bottomRight(cvRound(box.br().x * sx), cvRound(box.br().y * sy));
    return cv::Rect(topLeft, bottomRight);
}
