#pragma once
#include <cstdint>

namespace zv {

// Images above this many pixels are refused, before decoding (the size is read from the
// header of every format the loader decodes; an image whose header cannot tell it is not
// decoded either).
inline constexpr std::int64_t kDefaultPixelLimit = 100'000'000;
// The highest limit there is: far above what any decoder here can allocate, and low enough
// that no arithmetic on it overflows.
inline constexpr std::int64_t kMaxPixelLimit = 1'000'000'000'000;

// How one run's loader treats files; held by whoever runs, passed to every load.
struct LoaderOptions {
    // Above kMaxPixelLimit counts as kMaxPixelLimit; 0 or less as kDefaultPixelLimit.
    std::int64_t nMaxPixels = kDefaultPixelLimit;
    // Above 0, images whose decoding would take more bytes than this (told from their header:
    // the pixels times what the format's decoder holds per pixel) are refused before decoding.
    std::int64_t nMaxDecodeBytes = 0;
};

}  // namespace zv
