#include "WordBoxes.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "features/text/TextFeatureVector.h"

namespace {

// Thick enough to see on a large image without hiding a small one's letters.
int ConfidentThickness(const cv::Size& size) {
    return std::max(size.width, size.height) >= 600 ? 3 : 2;
}

// The box drawn around a word, a few pixels out from its letters: a line on the letters' own
// edges hides their outer strokes ("Current" would read "_urrent").
cv::Rect OutlineAround(const COcrResult& words, const COcrWord& word, int thickness,
                       const cv::Size& image) {
    const int pad = kWordBoxGap + thickness;
    const cv::Rect box = BoxInImage(words, word.m_box);
    const cv::Rect padded(box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad);
    return padded & cv::Rect(cv::Point(0, 0), image);
}

}  // namespace

cv::Mat DrawRecognisedWords(const cv::Mat& image, const COcrResult& words) {
    cv::Mat shown;
    if (image.channels() == 1)
        cv::cvtColor(image, shown, cv::COLOR_GRAY2BGR);
    else if (image.channels() == 4)
        cv::cvtColor(image, shown, cv::COLOR_BGRA2BGR);
    else
        shown = image.clone();
    if (shown.empty()) return shown;
    // The doubtful words are drawn on a layer that is then blended in: dimmer than the
    // confident ones, yet visible on any background.
    cv::Mat doubtful = shown.clone();
    bool anyDoubtful = false;
    for (const COcrWord& word : words.m_words) {
        if (word.m_fConfidence >= kConfidentWord) continue;
        cv::rectangle(doubtful, OutlineAround(words, word, 1, shown.size()), kWordBoxColour, 1);
        anyDoubtful = true;
    }
    if (anyDoubtful) cv::addWeighted(shown, 0.5, doubtful, 0.5, 0.0, shown);
    const int thickness = ConfidentThickness(shown.size());
    for (const COcrWord& word : words.m_words)
        if (word.m_fConfidence >= kConfidentWord)
            cv::rectangle(shown, OutlineAround(words, word, thickness, shown.size()),
                          kWordBoxColour, thickness);
    return shown;
}
