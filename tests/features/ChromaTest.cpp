/*
 * Checks how a channel's share of the pixel sum is rounded to 0..255, and how the red and green
 * shares are packed into one bin number. The share tests compare the scalar rule and the lookup
 * table with the reference. The row tests then run the row function at each runnable instruction
 * level against bins built from the same reference shares, so a failure there alone points to the
 * row code or the packing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "features/ChromaRow.h"
#include "features/ChromaShare.h"
#include "tests/features/ReferenceFeatures.h"
#include "tests/features/SimdLevels.h"

namespace {

// Every (value, sum) a pixel can produce: the double rule, the integer form
// floor((510 v + s) / 2s) and the reciprocal table agree.
TEST(ChromaShareTest, RuleIntegerFormAndTableAgreeForEveryValueAndSum) {
    const CChromaShareTable& table = CChromaShareTable::Instance();
    // 765 is 3 * 255, the largest sum of three bytes; a channel can exceed neither that sum nor
    // 255.
    for (int sum = 0; sum <= 765; ++sum) {
        for (int value = 0; value <= sum && value <= 255; ++value) {
            const int expected = ref::Share(value, sum);
            ASSERT_EQ(ChromaShare(value, sum), expected) << value << "/" << sum;
            ASSERT_EQ(table.Share(value, sum), expected) << value << "/" << sum;
            // The integer form divides by the sum, so black is left out here. For 1 of 2 it gives
            // (510 + 2) / 4 = 128.
            if (sum > 0) {
                ASSERT_EQ((510 * value + sum) / (2 * sum), expected) << value << "/" << sum;
            }
        }
    }
}

TEST(ChromaShareTest, WorkedValues) {
    EXPECT_EQ(ChromaShare(255, 255), 255);  // pure red: nr
    EXPECT_EQ(ChromaShare(0, 255), 0);      // pure red: ng
    EXPECT_EQ(ChromaShare(1, 2), 128);      // (B, G, R) = (1, 0, 1): 127.5 rounds up
    EXPECT_EQ(ChromaShare(7, 21), 85);      // any grey
    EXPECT_EQ(ChromaShare(255, 765), 85);   // white
    EXPECT_EQ(ChromaShare(0, 0), 0);        // black
}

// The red share forms the high part of the bin and the green share the low part; blue counts only
// through the sum. With layout {3, 5, 3}, BGR (30, 60, 90) has shares 128 and 85, which shift to
// 16 and 10, giving 16 * 32 + 10 = 522.
std::vector<std::uint16_t> ReferenceBins(const std::vector<unsigned char>& pixels,
                                         const ChromaBinLayout& layout) {
    std::vector<std::uint16_t> bins(pixels.size() / 3);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const int b = pixels[3 * i], g = pixels[3 * i + 1], r = pixels[3 * i + 2];
        const int sum = b + g + r;
        bins[i] =
            static_cast<std::uint16_t>(((ref::Share(r, sum) >> layout.shift0) << layout.bits1) +
                                       (ref::Share(g, sum) >> layout.shift1));
    }
    return bins;
}

// All 2^24 colours, one row per (blue, green) pair, at every instruction level.
TEST(ChromaRowTest, EveryColourGetsTheReferenceBinAtEveryLevel) {
    const ChromaBinLayout layout{3, 5, 3};
    // Filled once and reused for each level; the index is blue * 65536 + green * 256 + red.
    std::vector<std::uint16_t> expected(256 * 256 * 256);
    for (int b = 0; b < 256; ++b) {
        for (int g = 0; g < 256; ++g) {
            for (int r = 0; r < 256; ++r) {
                const int sum = b + g + r;
                expected[(b * 256 + g) * 256 + r] = static_cast<std::uint16_t>(
                    (ref::Share(r, sum) >> 3) * 32 + (ref::Share(g, sum) >> 3));
            }
        }
    }
    std::vector<unsigned char> row(3 * 256);
    std::vector<std::uint16_t> bins(256);
    for (const SimdLevel level : RunnableSimdLevels()) {
        for (int b = 0; b < 256; ++b) {
            for (int g = 0; g < 256; ++g) {
                for (int r = 0; r < 256; ++r) {
                    row[3 * r] = static_cast<unsigned char>(b);
                    row[3 * r + 1] = static_cast<unsigned char>(g);
                    row[3 * r + 2] = static_cast<unsigned char>(r);
                }
                ChromaRowBins(row.data(), 256, layout, bins.data(), level);
                for (int r = 0; r < 256; ++r) {
                    // The fatal assertion ends the test at the first wrong colour, which avoids
                    // millions of messages when a kernel is wrong.
                    ASSERT_EQ(bins[r], expected[(b * 256 + g) * 256 + r])
                        << SimdName(level) << " BGR " << b << "," << g << "," << r;
                }
            }
        }
    }
}

// Row lengths around the vector widths, and another packing of the shares.
TEST(ChromaRowTest, AnyRowLengthAndLayout) {
    // The fixed seed repeats the same pixels on each run, so a failing length can be reproduced.
    cv::RNG rng(7);
    // The second layout has unequal shifts, so swapped shifts or constants fixed for the first
    // layout would show up.
    for (const ChromaBinLayout layout : {ChromaBinLayout{3, 5, 3}, ChromaBinLayout{2, 6, 4}}) {
        // Length 0 is included: the row function must then write nothing, and the spare slot is
        // the only element of bins.
        for (int n = 0; n <= 70; ++n) {
            std::vector<unsigned char> pixels(3 * n);
            for (unsigned char& byte : pixels)
                byte = static_cast<unsigned char>(rng.uniform(0, 256));
            const std::vector<std::uint16_t> expected = ReferenceBins(pixels, layout);
            for (const SimdLevel level : RunnableSimdLevels()) {
                // One spare slot past the row must stay untouched.
                std::vector<std::uint16_t> bins(n + 1, 0xbeef);
                ChromaRowBins(pixels.data(), n, layout, bins.data(), level);
                EXPECT_EQ(std::vector<std::uint16_t>(bins.begin(), bins.begin() + n), expected)
                    << SimdName(level) << " n=" << n;
                EXPECT_EQ(bins[n], 0xbeef) << SimdName(level) << " n=" << n;
            }
        }
    }
}

}  // namespace
