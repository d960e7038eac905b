#pragma once
#include <cstdint>

#include "features/CpuFeatures.h"

// How the two rounded shares of a pixel pack into a colour bin index.
struct ChromaBinLayout {
    int shift0;  // red share
    int bits1;
    int shift1;  // green share
};

// Bin index of each of n blue-green-red pixels (3 bytes apart):
// ((nr >> shift0) << bits1) + (ng >> shift1), nr and ng the rounded red and green shares.
// level picks the instructions (at most CpuSimdLevel()); every level gives the same indices.
void ChromaRowBins(const unsigned char* pixels, int n, const ChromaBinLayout& layout,
                   std::uint16_t* bins, SimdLevel level);
