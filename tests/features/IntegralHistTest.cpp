/*
 * Checks how CIntegralHist is set up from a description and how images are counted into it. The
 * description gives dimensions, ranges and bin counts; from these come the shifts that turn a
 * pixel's bytes into a bin index. ComputeImageHistogram and ComputeRegionHistogram then count the
 * pixels and divide by the number counted, and they return a pointer to a buffer inside the
 * histogram object that the next computation overwrites. Expected values are worked out by hand
 * for plain images and taken from reference functions for structured ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"
#include "tests/features/ReferenceFeatures.h"
#include "tests/features/TestImages.h"

namespace {

// Copies the bins out of the histogram's own buffer, so that whole histograms can be compared as
// vectors. The count must not exceed the object's bin count.
std::vector<double> Values(const double* hist, int count) {
    return std::vector<double>(hist, hist + count);
}

// A description with an identity transform: the bytes themselves are binned.
class CRawParam : public CHistParam {
  public:
    CRawParam(int dims, int bins, int high) {
        m_nDims = dims;
        for (int d = 0; d < dims; ++d) {
            m_nBins[d] = bins;
            m_ranges[d] = {0, high};
        }
    }
};

TEST(HistSetupTest, ColourAndGradientQuantisation) {
    CIntegralHist colour(std::make_unique<CHistNRG2D>());
    const CHistParam& c = *colour.m_pParam;
    EXPECT_EQ(c.m_nDims, 2);
    // 256 byte values over 32 bins give a width of 8, hence a shift of 3 (2 to the power 3 is 8),
    // and the 5 bits left over number the 32 bins.
    EXPECT_EQ(c.m_dBinWidth[0], 8.0);
    EXPECT_EQ(c.m_nShift[0], 3);
    EXPECT_EQ(c.m_nShift[1], 3);
    EXPECT_EQ(c.m_nBits[1], 5);
    EXPECT_EQ(colour.m_nBinCount, 1024);
    EXPECT_EQ(colour.m_pHist.size(), 1024u);
    EXPECT_EQ(colour.m_pDisplay.type(), CV_32FC1);
    EXPECT_EQ(colour.m_pDisplay.size(), cv::Size(160, 160));

    CIntegralHist gradient(std::make_unique<CHistEdge>());
    const CHistParam& g = *gradient.m_pParam;
    EXPECT_EQ(g.m_nDims, 1);
    // The width is 181 / 64, as for a range of 0 to 180. The truncated shift below divides by 2
    // instead, so codes 0 to 127 already fill the 64 bins and higher codes land past them.
    EXPECT_EQ(g.m_dBinWidth[0], 2.828125);
    EXPECT_EQ(g.m_nShift[0], 1);  // log2 of 2.828125 is 1.49985: truncated, not rounded
    EXPECT_EQ(g.m_nBits[0], 7);
    EXPECT_EQ(gradient.m_nBinCount, 64);
    EXPECT_EQ(gradient.m_pDisplay.size(), cv::Size(320, 100));
    EXPECT_EQ(static_cast<CHistEdge&>(*gradient.m_pParam).m_nMagThreshold, 50);
}

TEST(HistSetupTest, DisplayBlocksAndThreeDimensions) {
    // Fewer than 32 bins take blocks of 10 pixels.
    CIntegralHist small(std::make_unique<CRawParam>(2, 16, 255));
    EXPECT_EQ(small.m_pDisplay.size(), cv::Size(160, 160));
    CIntegralHist cube(std::make_unique<CRawParam>(3, 8, 255));
    // With three dimensions no picture is set up, so the display stays empty.
    EXPECT_TRUE(cube.m_pDisplay.empty());
    EXPECT_EQ(cube.m_nBinCount, 512);
    // Eight bins per channel are 32 byte values wide, a shift of 5: 255 gives 7, 64 gives 2 and 31
    // gives 0. Each bin number takes 3 bits of the index, so the result is 448 + 16 = 464.
    const unsigned char pixel[3] = {255, 64, 31};  // (7 << 6) + (2 << 3) + 0
    EXPECT_EQ(cube.BinIndex3D(pixel), 7 * 64 + 2 * 8);
    EXPECT_EQ(cube.m_pfnBinIndex, &CIntegralHist::BinIndex3D);
}

TEST(HistSetupTest, BinIndexByShifts) {
    CIntegralHist colour(std::make_unique<CHistNRG2D>());
    // Only the first two bytes count in two dimensions. 255 >> 3 is 31, and 31 * 32 = 992; 7 >> 3
    // is 0; 85 >> 3 is 10, and 10 * 32 + 10 = 330. The 9 in the last pixel changes nothing.
    const unsigned char red[3] = {255, 0, 0}, low[3] = {7, 7, 0}, mid[3] = {85, 85, 9};
    EXPECT_EQ(colour.BinIndex2D(red), 992);
    EXPECT_EQ(colour.BinIndex2D(low), 0);
    EXPECT_EQ(colour.BinIndex2D(mid), 330);
    CIntegralHist gradient(std::make_unique<CHistEdge>());
    // In one dimension the first byte is halved: 127 gives 63, the last real bin, while 128 gives
    // 64 and 255 gives 127.
    const unsigned char code127[3] = {127, 0, 0}, code128[3] = {128, 0, 0}, none[3] = {255, 0, 0};
    EXPECT_EQ(gradient.BinIndex1D(code127), 63);
    EXPECT_EQ(gradient.BinIndex1D(code128), 64);  // past the bins: never counted
    EXPECT_EQ(gradient.BinIndex1D(none), 127);
}

struct ColourCase {
    cv::Vec3b bgr;
    int bin;
};

TEST(ColourHistogramTest, SingleColourImagesFillOneBin) {
    // The bins come from the red and green shares of a pixel's sum, scaled to 255. Brightness
    // drops out, so grey and white both have shares of 85 and meet in bin 330. Blue has neither
    // red nor green and meets black in bin 0; black, whose sum is zero, counts as shares of 0.
    const ColourCase cases[] = {
        {{0, 0, 255}, 992},                              // red
        {{0, 255, 0}, 31},                               // green
        {{255, 0, 0}, 0},                                // blue
        {{0, 0, 0}, 0},                                  // black
        {{128, 128, 128}, 330}, {{255, 255, 255}, 330},  // greys
        {{1, 0, 1}, 16 * 32},                            // nr = 128: halves round up
    };
    CIntegralHist hist(std::make_unique<CHistNRG2D>());
    for (const ColourCase& c : cases) {
        const double* values = ComputeImageHistogram(hist, testimg::Flat(5, 3, c.bgr));
        std::vector<double> expected(1024, 0.0);
        expected[c.bin] = 1.0;
        EXPECT_EQ(Values(values, 1024), expected) << c.bgr;
    }
}

TEST(GradientHistogramTest, FlatImageHasNoEdges) {
    CIntegralHist hist(std::make_unique<CHistEdge>());
    const double* values = ComputeImageHistogram(hist, testimg::Flat(40, 30, {10, 200, 30}));
    EXPECT_EQ(Values(values, 64), std::vector<double>(64, 0.0));
}

// A step from dark to bright going right: gx > 0, gy = 0 on the two columns at the step,
// code 90, bin 45. With a step going down, gy > 0, gx = 0: code 180, not counted.
TEST(GradientHistogramTest, VerticalAndHorizontalSteps) {
    CIntegralHist hist(std::make_unique<CHistEdge>());
    cv::Mat image = testimg::Flat(20, 10, {0, 0, 0});
    image(cv::Rect(10, 0, 10, 10)).setTo(cv::Scalar(200, 200, 200));
    std::vector<double> expected(64, 0.0);
    expected[45] = 1.0;
    EXPECT_EQ(Values(ComputeImageHistogram(hist, image), 64), expected);

    cv::Mat down = testimg::Flat(20, 10, {0, 0, 0});
    down(cv::Rect(0, 5, 20, 5)).setTo(cv::Scalar(200, 200, 200));
    // Code 180 halves to index 90, past the 64 bins. Since no other pixel has an edge, nothing is
    // counted and the histogram stays all zero instead of being divided by zero.
    EXPECT_EQ(Values(ComputeImageHistogram(hist, down), 64), std::vector<double>(64, 0.0));
    // Bright above dark: gy < 0, code 1, bin 0.
    cv::Mat up = testimg::Flat(20, 10, {200, 200, 200});
    up(cv::Rect(0, 5, 20, 5)).setTo(cv::Scalar(0, 0, 0));
    expected.assign(64, 0.0);
    expected[0] = 1.0;
    EXPECT_EQ(Values(ComputeImageHistogram(hist, up), 64), expected);
}

// Grey comes from RGB2GRAY applied to blue-green-red bytes, so blue weighs 0.299 and red 0.114:
// a blue step is an edge where a red step of the same size is not.
TEST(GradientHistogramTest, GreyWeighsTheBlueByteAsRed) {
    CIntegralHist hist(std::make_unique<CHistEdge>());
    auto step = [](const cv::Scalar& bright) {
        cv::Mat image = testimg::Flat(12, 6, {0, 0, 0});
        image(cv::Rect(6, 0, 6, 6)).setTo(bright);
        return image;
    };
    // Blue 60: grey about 18, gx = 4 * 18 = 72 > 50. Red 60: grey about 7, gx = 28.
    EXPECT_EQ(ComputeImageHistogram(hist, step({60, 0, 0}))[45], 1.0);
    // 28 does not pass the threshold of 50, so this image has no edge pixels at all.
    EXPECT_EQ(ComputeImageHistogram(hist, step({0, 0, 60}))[45], 0.0);
}

// Pixels whose index falls past the bins count neither in a bin nor in the total.
TEST(RegionHistogramTest, OutOfRangeIndicesAreNotCounted) {
    // 64 bins over 0 to 180 give a shift of 1, as for the gradient codes: 255 becomes index 127
    // and is left out.
    CIntegralHist hist(std::make_unique<CRawParam>(1, 64, 180));
    cv::Mat image = testimg::Flat(4, 4, {255, 0, 0});
    EXPECT_EQ(Values(ComputeImageHistogram(hist, image), 64), std::vector<double>(64, 0.0));
    image(cv::Rect(0, 0, 1, 4)).setTo(cv::Scalar(10, 0, 0));
    // 130 halves to 65, just past the last bin, while the 10 above halves to 5. If the left-out
    // pixels were part of the total, bin 5 would hold 4 / 16 = 0.25 and not 1.
    image(cv::Rect(1, 0, 1, 2)).setTo(cv::Scalar(130, 0, 0));
    std::vector<double> expected(64, 0.0);
    expected[5] = 1.0;  // four pixels of value 10, and nothing else counted
    EXPECT_EQ(Values(ComputeImageHistogram(hist, image), 64), expected);
}

TEST(RegionHistogramTest, RegionIsClippedToTheImage) {
    const cv::Mat image = testimg::Structured(50, 40, 3);
    CIntegralHist colour(std::make_unique<CHistNRG2D>());
    CIntegralHist gradient(std::make_unique<CHistEdge>());
    // The image is 50 x 40, so a 30 x 30 region starting at 40, 30 keeps only 10 x 10 pixels and
    // must give the same histogram as asking for those directly.
    const cv::Rect inside(7, 5, 30, 20), overlapping(40, 30, 30, 30), clipped(40, 30, 10, 10);
    EXPECT_EQ(Values(ComputeRegionHistogram(inside, colour, image), 1024),
              ref::ColourHistogram(image, inside));
    EXPECT_EQ(Values(ComputeRegionHistogram(inside, gradient, image), 64),
              ref::GradientHistogram(image, inside));
    EXPECT_EQ(Values(ComputeRegionHistogram(overlapping, colour, image), 1024),
              ref::ColourHistogram(image, clipped));
    EXPECT_EQ(Values(ComputeRegionHistogram(overlapping, gradient, image), 64),
              ref::GradientHistogram(image, clipped));
    // This region starts at column 60, beyond the image, and the next has no width. Both leave no
    // pixels and give zeros.
    EXPECT_EQ(Values(ComputeRegionHistogram(cv::Rect(60, 0, 5, 5), colour, image), 1024),
              std::vector<double>(1024, 0.0));
    EXPECT_EQ(Values(ComputeRegionHistogram(cv::Rect(0, 0, 0, 5), gradient, image), 64),
              std::vector<double>(64, 0.0));
}

TEST(RegionHistogramTest, EmptyOrWrongTypeImageGivesZeros) {
    CIntegralHist colour(std::make_unique<CHistNRG2D>());
    // Filling a bin first shows that the zeros are written by the next call and are not just what
    // the buffer held from the start. The same is done again before the single-channel image.
    ComputeImageHistogram(colour, testimg::Flat(3, 3, {0, 0, 255}));
    EXPECT_EQ(Values(ComputeImageHistogram(colour, cv::Mat()), 1024),
              std::vector<double>(1024, 0.0));
    ComputeImageHistogram(colour, testimg::Flat(3, 3, {0, 0, 255}));
    EXPECT_EQ(Values(ComputeImageHistogram(colour, cv::Mat(4, 4, CV_8UC1, cv::Scalar(9))), 1024),
              std::vector<double>(1024, 0.0));
}

TEST(RegionHistogramTest, EachComputationOverwritesTheSameBuffer) {
    CIntegralHist hist(std::make_unique<CHistNRG2D>());
    const double* first = ComputeImageHistogram(hist, testimg::Flat(2, 2, {0, 0, 255}));
    // This has to be read before the second computation: both pointers lead to the same buffer, so
    // afterwards the first result is gone.
    EXPECT_EQ(first[992], 1.0);
    const double* second = ComputeImageHistogram(hist, testimg::Flat(2, 2, {255, 0, 0}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second[992], 0.0);
    EXPECT_EQ(second[0], 1.0);
}

TEST(RegionHistogramTest, CallersImageStaysIntact) {
    const cv::Mat image = testimg::Structured(37, 23, 5);
    // A plain copy of a cv::Mat would share the pixels and change along with the image; only a
    // clone can show a difference.
    const cv::Mat before = image.clone();
    CIntegralHist colour(std::make_unique<CHistNRG2D>());
    CIntegralHist gradient(std::make_unique<CHistEdge>());
    ComputeImageHistogram(colour, image);
    ComputeImageHistogram(gradient, image);
    EXPECT_EQ(cv::norm(image, before, cv::NORM_INF), 0.0);
}

// The grey work image is kept and reused while the image size stays the same.
TEST(RegionHistogramTest, WorkImagesAreReusedForTheSameSize) {
    auto param = std::make_unique<CHistEdge>();
    // The raw pointer is taken before ownership moves into the histogram. It stays valid for as
    // long as hist lives, because the object itself does not move.
    CHistEdge* edge = param.get();
    CIntegralHist hist(std::move(param));
    ComputeImageHistogram(hist, testimg::Random(64, 48, 1));
    const unsigned char* grey = edge->m_pGray.data;
    ComputeImageHistogram(hist, testimg::Random(64, 48, 2));
    // An unchanged data address shows that the second image of 64 x 48 was handled without a new
    // allocation. The 30 x 20 image that follows must replace the work image with one of its own
    // size.
    EXPECT_EQ(edge->m_pGray.data, grey);
    ComputeImageHistogram(hist, testimg::Random(30, 20, 3));
    EXPECT_EQ(edge->m_pGray.size(), cv::Size(30, 20));
}

}  // namespace
