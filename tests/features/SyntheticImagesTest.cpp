/*
 * Checks the two generators of synthetic pictures: that a seed fixes the picture, and that the two
 * kinds lie apart in both the colour and the gradient feature. Each picture goes through an
 * integral histogram and MakeFeatureVector, and the test then compares a few values of the result
 * with fixed bounds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "bench/synth/SyntheticImages.h"
#include "features/FeatureVector.h"
#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"

namespace {

using Maker = cv::Mat (*)(int, int, std::uint32_t);

TEST(SyntheticImagesTest, DeterministicPerSeed) {
    for (const Maker make : {Maker{&zv::MakePhotoLike}, Maker{&zv::MakeTextHeavy}}) {
        // a and b share seed 4 and must match in every pixel; c differs in the seed alone and must
        // differ somewhere.
        const cv::Mat a = make(120, 90, 4), b = make(120, 90, 4), c = make(120, 90, 5);
        ASSERT_EQ(a.type(), CV_8UC3);
        ASSERT_EQ(a.size(), cv::Size(120, 90));
        EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
        EXPECT_GT(cv::norm(a, c, cv::NORM_L1), 0.0);
    }
}

// What the demo folders rely on: text-heavy images concentrate their colours and their edges
// run along the text (vertical strokes, bin 45; horizontal ones, bin 0), photo-like ones do not.
TEST(SyntheticImagesTest, KindsDifferInBothFeatures) {
    CIntegralHist colour(std::make_unique<CHistNRG2D>());
    CIntegralHist gradient(std::make_unique<CHistEdge>());
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        for (const bool text : {false, true}) {
            const cv::Mat image =
                text ? zv::MakeTextHeavy(200, 150, seed) : zv::MakePhotoLike(200, 150, seed);
            const std::vector<double> c =
                MakeFeatureVector(1024, kColorFeature, ComputeImageHistogram(colour, image));
            const std::vector<double> g =
                MakeFeatureVector(64, kGradientFeature, ComputeImageHistogram(gradient, image));
            // A purely horizontal derivative has angle 0, code 90 and so bin 45; a purely vertical
            // one can have code 1 and so bin 0.
            const double alongText = g[0] + g[45];
            if (text) {
                // The bounds leave a gap between the kinds: 0.2 to 0.4 for colour, 0.2 to 0.25 for
                // edges.
                EXPECT_GT(c[0], 0.4) << "seed " << seed;
                EXPECT_GT(alongText, 0.25) << "seed " << seed;
            } else {
                EXPECT_LT(c[0], 0.2) << "seed " << seed;
                EXPECT_LT(alongText, 0.2) << "seed " << seed;
            }
        }
    }
}

}  // namespace
