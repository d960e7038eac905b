#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "features/LayoutFeatures.h"

// A flat picture and a noisy one of the same size and file size: the colour and edge values
// tell them apart, the size values do not.
TEST(LayoutFeatures, TellAFlatPictureFromANoisyOne) {
    const cv::Mat flat(300, 400, CV_8UC3, cv::Scalar(200, 30, 30));
    cv::Mat noisy(300, 400, CV_8UC3);
    cv::randu(noisy, cv::Scalar::all(0), cv::Scalar::all(256));
    const auto f = ComputeLayoutFeatures(flat, 12000);
    const auto n = ComputeLayoutFeatures(noisy, 12000);
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kLayoutDim));
    ASSERT_EQ(n.size(), static_cast<std::size_t>(kLayoutDim));
    EXPECT_NEAR(f[0], std::log10(12001.0), 1e-12);
    EXPECT_NEAR(f[1], std::log10(400.0), 1e-12);
    EXPECT_NEAR(f[2], std::log10(300.0), 1e-12);
    EXPECT_NEAR(f[3], 4.0 / 3.0, 1e-12);
    EXPECT_NEAR(f[4], 0.1, 1e-12);
    for (int d = 0; d <= 4; ++d) EXPECT_EQ(f[d], n[d]) << d;
    EXPECT_NEAR(f[5], 1.0 / 512, 1e-12);  // one colour
    EXPECT_EQ(f[6], 1.0);                  // which covers everything
    EXPECT_EQ(f[8], 0.0);                  // no edge
    EXPECT_EQ(f[9], 0.0);                  // one grey level
    EXPECT_GT(n[5], 0.9);
    EXPECT_LT(n[6], 0.01);
    EXPECT_GT(n[7], 0.5);
    EXPECT_GT(n[8], 0.5);
    for (const double v : n) EXPECT_GE(v, 0.0);
    // No image: zeros, nothing computed.
    EXPECT_EQ(ComputeLayoutFeatures(cv::Mat(), 10), std::vector<double>(kLayoutDim, 0.0));
}

// An image hundreds of times longer than wide still gives values: the copy on which edges are
// counted keeps a side of at least one pixel.
TEST(LayoutFeatures, AThinImageStillGivesValues) {
    for (const cv::Size size : {cv::Size(640, 1), cv::Size(1, 640), cv::Size(10000, 10)}) {
        cv::Mat image(size, CV_8UC3);
        cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
        std::vector<double> values;
        ASSERT_NO_THROW(values = ComputeLayoutFeatures(image, 1000)) << size;
        ASSERT_EQ(values.size(), static_cast<std::size_t>(kLayoutDim));
        EXPECT_NEAR(values[3], static_cast<double>(size.width) / size.height, 1e-9) << size;
        for (const double v : values) EXPECT_TRUE(std::isfinite(v)) << size;
    }
}
