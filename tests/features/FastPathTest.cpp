#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"
#include "tests/features/ReferenceFeatures.h"
#include "tests/features/TestImages.h"

// The histograms through the fast path, through clone + Transform + bin-index function, and by
// the plain reference must agree bin for bin on any image.
namespace {

std::vector<double> Values(const double* hist, int count) {
    return std::vector<double>(hist, hist + count);
}

// The same descriptions without their fast path, so that the accumulator falls back to the
// clone, Transform and bin-index route.
class CTransformedNRG2D : public CHistNRG2D {
  public:
    bool CountRegion(const cv::Mat&, const cv::Rect&, std::uint32_t*) override { return false; }
};

class CTransformedEdge : public CHistEdge {
  public:
    explicit CTransformedEdge(int threshold) : CHistEdge(threshold) {}
    bool CountRegion(const cv::Mat&, const cv::Rect&, std::uint32_t*) override { return false; }
};

struct Sample {
    std::string name;
    cv::Mat image;
};

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    const cv::Size sizes[] = {{1, 1},  {2, 3},   {3, 2},    {17, 5},
                              {33, 9}, {64, 48}, {123, 77}, {401, 299}};
    int seed = 1;
    for (const cv::Size size : sizes) {
        samples.push_back({"random " + std::to_string(size.width),
                           testimg::Random(size.width, size.height, seed++)});
        samples.push_back({"structured " + std::to_string(size.width),
                           testimg::Structured(size.width, size.height, seed++)});
    }
    return samples;
}

void ExpectAllPathsAgree(const cv::Mat& image, const std::string& name, int threshold) {
    const cv::Rect whole(0, 0, image.cols, image.rows);
    const std::vector<double> colour = ref::ColourHistogram(image, whole);
    const std::vector<double> gradient = ref::GradientHistogram(image, whole, threshold);

    CIntegralHist fastColour(std::make_unique<CHistNRG2D>());
    CIntegralHist plainColour(std::make_unique<CTransformedNRG2D>());
    CIntegralHist fastGradient(std::make_unique<CHistEdge>(threshold));
    CIntegralHist plainGradient(std::make_unique<CTransformedEdge>(threshold));
    const std::vector<double> fastC = Values(ComputeImageHistogram(fastColour, image), 1024);
    const std::vector<double> plainC = Values(ComputeImageHistogram(plainColour, image), 1024);
    const std::vector<double> fastG = Values(ComputeImageHistogram(fastGradient, image), 64);
    const std::vector<double> plainG = Values(ComputeImageHistogram(plainGradient, image), 64);
    for (int bin = 0; bin < 1024; ++bin) {
        EXPECT_EQ(fastC[bin], colour[bin]) << name << " colour bin " << bin;
        EXPECT_EQ(plainC[bin], colour[bin]) << name << " colour bin " << bin << " (transformed)";
    }
    for (int bin = 0; bin < 64; ++bin) {
        EXPECT_EQ(fastG[bin], gradient[bin])
            << name << " gradient bin " << bin << " threshold " << threshold;
        EXPECT_EQ(plainG[bin], gradient[bin])
            << name << " gradient bin " << bin << " (transformed)";
    }
}

TEST(FastPathTest, MatchesReferenceAndTransformOnVariedImages) {
    for (const Sample& sample : Samples()) ExpectAllPathsAgree(sample.image, sample.name, 50);
}

TEST(FastPathTest, MatchesReferenceForOtherThresholds) {
    const cv::Mat image = testimg::Structured(97, 61, 99);
    for (const int threshold : {0, 1, 120, 400, 5000})
        ExpectAllPathsAgree(image, "structured 97", threshold);
}

// Rows further apart than 3 x width: a view into a larger image, including widths that are
// not a multiple of 4. The bytes around the view must not be read.
TEST(FastPathTest, RowStrideWiderThanThePixels) {
    for (const Sample& sample : Samples()) {
        cv::Mat storage;
        const cv::Mat view = testimg::InsidePaddedImage(sample.image, storage);
        ASSERT_GT(view.step[0], 3u * view.cols);
        ExpectAllPathsAgree(view, sample.name + " in padding", 50);
    }
}

// Transform rewrites the pixels as the histogram sees them.
TEST(TransformTest, ColourTransformWritesShares) {
    cv::Mat image(1, 4, CV_8UC3);
    image.at<cv::Vec3b>(0, 0) = {0, 0, 255};
    image.at<cv::Vec3b>(0, 1) = {1, 0, 1};
    image.at<cv::Vec3b>(0, 2) = {0, 0, 0};
    image.at<cv::Vec3b>(0, 3) = {30, 60, 90};
    CHistNRG2D param;
    param.Setup();
    param.Transform(image);
    EXPECT_EQ(image.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 255));  // byte 2 keeps the red value
    EXPECT_EQ(image.at<cv::Vec3b>(0, 1), cv::Vec3b(128, 0, 1));
    EXPECT_EQ(image.at<cv::Vec3b>(0, 2), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(image.at<cv::Vec3b>(0, 3), cv::Vec3b(128, 85, 90));  // 127.5 and 85.0
}

TEST(TransformTest, GradientTransformWritesCodeMagnitudeAndGrey) {
    cv::Mat image = testimg::Flat(8, 3, {0, 0, 0});
    image(cv::Rect(4, 0, 4, 3)).setTo(cv::Scalar(100, 100, 100));
    CHistEdge param;
    param.Setup();
    param.Transform(image);
    for (int c = 0; c < 8; ++c) {
        const cv::Vec3b pixel = image.at<cv::Vec3b>(1, c);
        if (c == 3 || c == 4) {
            // gx = 400, gy = 0: code 90, magnitude 400 saturated to 255.
            EXPECT_EQ(pixel, cv::Vec3b(90, 255, c == 3 ? 0 : 100)) << c;
        } else {
            EXPECT_EQ(pixel, cv::Vec3b(255, 255, c < 4 ? 0 : 100)) << c;
        }
    }
    // A weaker step keeps its magnitude below 255.
    cv::Mat weak = testimg::Flat(8, 3, {0, 0, 0});
    weak(cv::Rect(4, 0, 4, 3)).setTo(cv::Scalar(20, 20, 20));
    param.Transform(weak);
    EXPECT_EQ(weak.at<cv::Vec3b>(0, 4), cv::Vec3b(90, 80, 20));
}

}  // namespace
