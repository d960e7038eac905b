/*
 * Checks how a histogram is turned into a feature vector. A colour vector holds the largest bins
 * in descending order, at most 64 of them, so it tells how the shares are spread but not which
 * colours hold them; a gradient vector keeps the bins in their own order. The input is either a
 * hand-made array or the buffer that ComputeImageHistogram fills, and an optional last argument
 * receives the same values as floats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "features/FeatureVector.h"
#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"
#include "tests/features/TestImages.h"

namespace {

TEST(FeatureVectorTest, OneColourImageGivesOneThenZeros) {
    CIntegralHist hist(std::make_unique<CHistNRG2D>());
    const double* values = ComputeImageHistogram(hist, testimg::Flat(9, 9, {20, 40, 200}));
    std::vector<double> expected(64, 0.0);
    expected[0] = 1.0;
    EXPECT_EQ(MakeFeatureVector(1024, kColorFeature, values), expected);
}

TEST(FeatureVectorTest, ThreeColoursGiveTheirSharesInDescendingOrder) {
    cv::Mat image = testimg::Flat(10, 10, {255, 0, 0});         // 50 blue pixels
    image(cv::Rect(0, 0, 10, 2)).setTo(cv::Scalar(0, 0, 255));  // 20 red
    image(cv::Rect(0, 2, 10, 3)).setTo(cv::Scalar(0, 255, 0));  // 30 green
    CIntegralHist hist(std::make_unique<CHistNRG2D>());
    const std::vector<double> vector =
        MakeFeatureVector(1024, kColorFeature, ComputeImageHistogram(hist, image));
    std::vector<double> expected(64, 0.0);
    // In bin order the shares stand at 0 (blue), 31 (green) and 992 (red), so a plain copy of the
    // first 64 bins would lose the red one.
    expected[0] = 0.5;
    expected[1] = 0.3;
    expected[2] = 0.2;
    EXPECT_EQ(vector, expected);
}

// Keeping only the 64 largest must give exactly the head of a full descending sort.
TEST(FeatureVectorTest, ColourVectorIsTheHeadOfTheFullSort) {
    cv::RNG rng(5);
    std::vector<double> hist(1024);
    // About one bin in eight is non-zero, some 128 of 1024, so the cut at 64 falls among positive
    // values and not in the run of zeros.
    for (double& value : hist) value = rng.uniform(0, 8) == 0 ? rng.uniform(0.0, 1.0) : 0.0;
    hist[17] = hist[900] = hist[3];  // ties
    std::vector<double> sorted = hist;
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    sorted.resize(64);
    EXPECT_EQ(MakeFeatureVector(1024, kColorFeature, hist.data()), sorted);
}

TEST(FeatureVectorTest, GradientVectorKeepsBinOrder) {
    std::vector<double> hist(64);
    // 37 and 64 have no common factor, so the 64 values are all different (0, 37/64, 10/64, ...)
    // and a changed order shows. Multiples of 1/64 are exact in a float as well.
    for (int i = 0; i < 64; ++i) hist[i] = (i * 37 % 64) / 64.0;
    float out[64];
    EXPECT_EQ(MakeFeatureVector(64, kGradientFeature, hist.data(), out), hist);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], static_cast<float>(hist[i])) << i;
}

TEST(FeatureVectorTest, FloatCopyOfColourVector) {
    std::vector<double> hist(1024, 0.0);
    hist[5] = 0.1;
    hist[700] = 0.9;
    float out[64];
    // No share can be -1, so an element that was not written shows up.
    std::fill(out, out + 64, -1.0f);
    const std::vector<double> vector = MakeFeatureVector(1024, kColorFeature, hist.data(), out);
    ASSERT_EQ(vector.size(), 64u);
    EXPECT_EQ(out[0], 0.9f);
    EXPECT_EQ(out[1], 0.1f);
    for (int i = 2; i < 64; ++i) EXPECT_EQ(out[i], 0.0f) << i;
}

// A histogram shorter than a feature vector: the float copy is filled up with zeros instead of
// reading past the values.
TEST(FeatureVectorTest, ShortHistogramPadsTheFloatCopy) {
    const double hist[3] = {0.2, 0.5, 0.3};
    float out[64];
    std::fill(out, out + 64, -1.0f);
    // The vector itself stays at three values; only the float copy has a fixed length of 64.
    EXPECT_EQ(MakeFeatureVector(3, kColorFeature, hist, out), (std::vector<double>{0.5, 0.3, 0.2}));
    EXPECT_EQ(out[0], 0.5f);
    for (int i = 3; i < 64; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_TRUE(MakeFeatureVector(0, kGradientFeature, nullptr).empty());
}

TEST(FeatureVectorTest, FlatImageGradientVectorIsZero) {
    CIntegralHist hist(std::make_unique<CHistEdge>());
    const double* values = ComputeImageHistogram(hist, testimg::Flat(16, 16, {90, 90, 90}));
    EXPECT_EQ(MakeFeatureVector(64, kGradientFeature, values), std::vector<double>(64, 0.0));
}

// A training set keeps one row per image and kind: each holds its 64 values, not the room of
// the 1024-bin histogram it came from.
TEST(FeatureVectorTest, RowsAreStoredAtTheirSize) {
    std::vector<double> bins(1024);
    for (std::size_t i = 0; i < bins.size(); ++i) bins[i] = static_cast<double>(i % 37);
    for (const FeatureKind kind : {kColorFeature, kGradientFeature}) {
        SCOPED_TRACE(kind);
        const std::vector<double> row = MakeFeatureVector(1024, kind, bins.data());
        EXPECT_EQ(row.size(), static_cast<std::size_t>(FEATURE_DIM));
        // Capacity is checked besides size because shrinking a vector with resize keeps its
        // allocation: a row would hold on to 1024 doubles, 8192 bytes, where 64 need 512.
        EXPECT_EQ(row.capacity(), static_cast<std::size_t>(FEATURE_DIM));
    }
}

}  // namespace
