#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

#include "features/EdgeCode.h"
#include "features/EdgeRow.h"
#include "tests/features/ReferenceFeatures.h"
#include "tests/features/SimdLevels.h"

namespace {

// Sobel of an 8-bit grey image stays within +-4 * 255.
constexpr int kMaxGradient = 1020;

struct CodeCase {
    int gx, gy;
    int code;  // 255: not an edge
};

TEST(EdgeCodeTest, WorkedGradients) {
    const CodeCase cases[] = {
        {50, 5, 255},                    // m = 50: not above the threshold
        {50, 10, 101},                   // m = 51: an edge, 11.3 degrees
        {100, 0, 90},                    // intensity rising to the right: 0 degrees, bin 45
        {-100, 0, 90},                   // opposite gradient, same orientation
        {0, -60, 1},                     // -90 degrees: bin 0
        {0, 60, 180},                    // +90 degrees: not counted
        {60, 60, 135},                   // 45 degrees: not counted
        {-60, -60, 135}, {60, -60, 46},  // -45 degrees: 90 + trunc(-44.5), bin 23
        {100, -2, 90},                   // -1.15 degrees still rounds to 90 (towards zero)
        {100, -3, 89},                   // -1.72 degrees: bin 44
        {100, 76, 127},                  // 37.23 degrees: bin 63, the last one
        {100, 77, 128},                  // 37.60 degrees: index 64, not counted
        {0, 0, 255},
    };
    const CEdgeOrientationTable& table = CEdgeOrientationTable::Instance();
    for (const CodeCase& c : cases) {
        EXPECT_EQ(EdgeOrientationCode(c.gx, c.gy, 50), c.code) << c.gx << "," << c.gy;
        EXPECT_EQ(ref::Code(c.gx, c.gy, 50), c.code) << c.gx << "," << c.gy;
        if (c.code != 255) {
            EXPECT_EQ(table.Code(c.gx, c.gy), c.code) << c.gx << "," << c.gy;
        }
    }
}

// A zero gradient has no direction: even a negative threshold does not make it an edge.
TEST(EdgeCodeTest, ZeroGradientIsNeverAnEdge) {
    EXPECT_EQ(EdgeOrientationCode(0, 0, -1), 255);
    EXPECT_FALSE(CEdgeMagnitudeTest(-1).IsEdge(0, 0));
    EXPECT_TRUE(CEdgeMagnitudeTest(-1).IsEdge(1, 0));
    EXPECT_EQ(EdgeOrientationCode(1, 0, -1), 90);
}

// The square-root-free edge test against the rounded magnitude, for every gradient size.
TEST(EdgeCodeTest, MagnitudeTestMatchesRoundedMagnitude) {
    for (const int threshold : {0, 1, 50, 255, 1000, 2000}) {
        const CEdgeMagnitudeTest test(threshold);
        for (int gx = 0; gx <= kMaxGradient; ++gx) {
            for (int gy = 0; gy <= kMaxGradient; ++gy) {
                const bool edge = ref::Code(gx, gy, threshold) != 255;
                ASSERT_EQ(test.IsEdge(gx, gy), edge) << threshold << ": " << gx << "," << gy;
            }
        }
    }
}

// Every gradient a 3 x 3 Sobel of an 8-bit image can produce: the product's plain rule, the
// table and the row kernels at every instruction level give the reference code.
TEST(EdgeCodeTest, EveryGradientGetsTheReferenceCode) {
    const CEdgeOrientationTable& table = CEdgeOrientationTable::Instance();
    const int limit = static_cast<int>(CEdgeMagnitudeTest(50).SquareLimit());
    const int width = 2 * kMaxGradient + 1;
    std::vector<short> dx(width), dy(width);
    std::vector<unsigned char> codes(width);
    std::vector<int> expected(width);
    for (int gy = -kMaxGradient; gy <= kMaxGradient; ++gy) {
        for (int i = 0; i < width; ++i) {
            const int gx = i - kMaxGradient;
            dx[i] = static_cast<short>(gx);
            dy[i] = static_cast<short>(gy);
            expected[i] = ref::Code(gx, gy, 50);
            ASSERT_EQ(EdgeOrientationCode(gx, gy, 50), expected[i]) << gx << "," << gy;
            if (gx != 0 || gy != 0) {
                ASSERT_EQ(table.Code(gx, gy), ref::Code(gx, gy, -1)) << gx << "," << gy;
            }
        }
        for (const SimdLevel level : RunnableSimdLevels()) {
            const int edges = EdgeRowCodes(dx.data(), dy.data(), width, limit, codes.data(), level);
            ASSERT_EQ(edges, std::count_if(expected.begin(), expected.end(),
                                           [](int c) { return c != 255; }));
            for (int i = 0; i < width; ++i)
                ASSERT_EQ(codes[i], expected[i])
                    << SimdName(level) << " " << i - kMaxGradient << "," << gy;
        }
    }
}

// The fused row kernel against Sobel by hand (border replicated) on random grey images of
// widths around the vector sizes, over whole rows and over parts of rows.
TEST(SobelRowTest, MatchesHandSobelOnRandomGreyImages) {
    cv::RNG rng(11);
    const int limit = static_cast<int>(CEdgeMagnitudeTest(50).SquareLimit());
    for (const int width : {1, 2, 3, 15, 16, 17, 18, 31, 33, 34, 64, 65, 100}) {
        cv::Mat grey(4, width, CV_8UC1);
        rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
        // Some flat runs, so that groups without edges occur too.
        grey(cv::Rect(0, 1, width / 2, 1)).setTo(cv::Scalar(90));
        for (int r = 0; r < grey.rows; ++r) {
            const SobelRows rows{grey.ptr(std::max(r - 1, 0)), grey.ptr(r),
                                 grey.ptr(std::min(r + 1, grey.rows - 1)), width};
            for (const int x0 : {0, 1, width / 3}) {
                const int n = width - x0 - (x0 == 0 ? 0 : width / 4);
                if (n <= 0) continue;
                for (const SimdLevel level : RunnableSimdLevels()) {
                    std::vector<unsigned char> codes(n + 1, 77);
                    int expectedEdges = 0;
                    SobelRowCodes(rows, x0, n, limit, codes.data(), level);
                    for (int i = 0; i < n; ++i) {
                        const int code = ref::Code(ref::SobelX(grey, r, x0 + i),
                                                   ref::SobelY(grey, r, x0 + i), 50);
                        expectedEdges += code != 255;
                        ASSERT_EQ(codes[i], code) << SimdName(level) << " width " << width
                                                  << " row " << r << " column " << x0 + i;
                    }
                    EXPECT_EQ(codes[n], 77) << "wrote past the row";
                    EXPECT_EQ(SobelRowCodes(rows, x0, n, limit, codes.data(), level),
                              expectedEdges);
                }
            }
        }
    }
}

}  // namespace
