// The recognised words drawn over the image they were read in.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "features/text/TextFeatureVector.h"
#include "features/text/WordBoxes.h"

namespace {

cv::Vec3b At(const cv::Mat& image, int x, int y) {
    return image.at<cv::Vec3b>(y, x);
}

const cv::Vec3b kBox(static_cast<uchar>(kWordBoxColour[0]), static_cast<uchar>(kWordBoxColour[1]),
                     static_cast<uchar>(kWordBoxColour[2]));
const cv::Vec3b kGrey(100, 100, 100);

// The engine read a 200 x 100 image at half its size: a sure word and an unsure one.
COcrResult HalfSizeReading() {
    COcrResult result;
    result.m_imageSize = {200, 100};
    result.m_scaledSize = {100, 50};
    result.m_words = {
        {"FREE", cv::Rect(10, 10, 30, 10), kConfidentWord, 0},        // image: (20,20)-(80,40)
        {"f0o", cv::Rect(60, 30, 20, 10), kConfidentWord - 1.0f, 1},  // image: (120,60)-(160,80)
    };
    return result;
}

}  // namespace

TEST(WordBoxes, SureWordsInTheColourUnsureOnesBlendedAtTheImagesScale) {
    const cv::Mat image(100, 200, CV_8UC3, cv::Scalar::all(100));
    const cv::Mat before = image.clone();
    const cv::Mat shown = DrawRecognisedWords(image, HalfSizeReading());
    ASSERT_EQ(shown.size(), image.size());
    ASSERT_EQ(shown.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(image, before, cv::NORM_INF), 0.0) << "the image itself is left alone";

    // The sure word's box, scaled up to the image and drawn a few pixels out from it, so that
    // its letters (20..79 x 20..39) stay clear: pad = gap + thickness 2.
    const int sure = kWordBoxGap + 2;
    EXPECT_EQ(At(shown, 20 - sure, 30), kBox);  // left edge
    EXPECT_EQ(At(shown, 50, 20 - sure), kBox);  // top edge
    EXPECT_EQ(At(shown, 79 + sure, 30), kBox);  // right edge
    EXPECT_EQ(At(shown, 50, 39 + sure), kBox);  // bottom edge
    // The unsure word's box: half way between the image and the colour, one pixel wide.
    const cv::Vec3b unsure = At(shown, 120 - kWordBoxGap - 1, 70);
    EXPECT_NE(unsure, kGrey);
    EXPECT_NE(unsure, kBox);
    EXPECT_NEAR(unsure[0], (100 + kBox[0]) / 2.0, 1.0);
    EXPECT_NEAR(unsure[1], (100 + kBox[1]) / 2.0, 1.0);
    // Each word's letters and a pixel around them are left as they were.
    for (const cv::Rect& letters : {cv::Rect(19, 19, 62, 22), cv::Rect(119, 59, 42, 22)}) {
        const cv::Mat inside = shown(letters).reshape(1);
        EXPECT_EQ(cv::countNonZero(inside != 100), 0) << letters;
    }
    // Nowhere else a pixel changed: the boxes' outlines are all that is drawn.
    cv::Mat outlines = cv::Mat::zeros(image.size(), CV_8UC1);
    cv::rectangle(outlines, cv::Rect(cv::Point(20 - sure, 20 - sure), cv::Point(80 + sure, 40 + sure)),
                  255, 2);
    const int pad = kWordBoxGap + 1;
    cv::rectangle(outlines, cv::Rect(cv::Point(120 - pad, 60 - pad), cv::Point(160 + pad, 80 + pad)),
                  255, 1);
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            if (outlines.at<uchar>(y, x) == 0) {
                ASSERT_EQ(At(shown, x, y), kGrey) << "at " << x << "," << y;
            }
        }
    }
}

TEST(WordBoxes, GreyImagesNoWordsAndBoxesPastTheEdge) {
    const cv::Mat grey(100, 200, CV_8UC1, cv::Scalar(100));
    // No words: the same picture, in colour.
    const cv::Mat plain = DrawRecognisedWords(grey, COcrResult{{200, 100}, {200, 100}, false, {}});
    ASSERT_EQ(plain.type(), CV_8UC3);
    EXPECT_EQ(cv::countNonZero(plain.reshape(1) != 100), 0);
    // A word reaching past the image is cut at its edge rather than refused.
    COcrResult past{{200, 100}, {200, 100}, false, {{"www", cv::Rect(150, 80, 100, 50), 90, 0}}};
    const cv::Mat shown = DrawRecognisedWords(grey, past);
    EXPECT_EQ(At(shown, 150 - kWordBoxGap - 2, 90), kBox);
    EXPECT_EQ(At(shown, 150, 90), kGrey) << "the letters' edge stays clear";
    EXPECT_EQ(At(shown, 199, 90), kBox);
}
