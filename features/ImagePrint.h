#pragma once
#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <string_view>

// A fingerprint of a picture that what campaigns do to re-send it moves little: re-encoding,
// rescaling, crops of a few per cent at each edge, shifts, brightness and contrast changes and
// light noise. It is 45 bytes: the coarse shape of the picture's centre, its contrast and the
// tint of its quarters. Two prints of one picture are near-duplicates (IsNearDuplicate); plain pictures
// of one tint (empty document pages, flat colour) are alike by it too.
struct ImagePrint {
    static constexpr int kSide = 6;  // shape cells across and down
    static constexpr int kBytes = kSide * kSide + 8 + 1;
    // Grey means of a 6 x 6 grid over the centre 90 %, less their mean, over their spread
    // (at least kMinSpread levels) and times kShapeScale, clamped to a byte: a brightness or
    // contrast change leaves them as they are, and a flat picture gives values near 0.
    std::array<std::int8_t, kSide * kSide> shape{};
    // Red less grey and blue less grey, in levels, of each quarter of the same centre.
    std::array<std::int8_t, 8> tint{};
    // The spread itself, in grey levels (at most 255): a soft gradient and a picture with
    // strong contrast may share a shape, but not a spread.
    std::uint8_t spread = 0;
    bool operator==(const ImagePrint&) const = default;
};

// The rule's settings, measured by bench/dups/bench_near_duplicates on crops of the installed
// wallpapers and variants of them (see the README): 96.6 % of variants with every change at
// once joined, 0.19 % of pairs of distinct pictures.
inline constexpr double kMinSpread = 6.0;    // grey levels
inline constexpr double kShapeScale = 32.0;  // a byte per 1/32 of the spread
inline constexpr double kMaxShapeRms = 0.7;  // in spreads, root mean square over the cells
inline constexpr int kMaxTintLevels = 15;    // the largest tint difference of a quarter
inline constexpr double kMaxSpreadRatio = 1.5;  // of the larger spread to the smaller (both at
                                                // least kMinSpread)

// The print of a decoded picture (grey, BGR or BGRA); none for an empty one.
std::optional<ImagePrint> MakeImagePrint(const cv::Mat& image);

// Whether two prints are of one picture, as the settings above tell.
bool IsNearDuplicate(const ImagePrint& a, const ImagePrint& b);

// The print as 90 hexadecimal digits, and back; false for text that is no print.
std::string PrintToHex(const ImagePrint& print);
bool PrintFromHex(std::string_view text, ImagePrint& print);
