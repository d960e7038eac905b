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
    // What the memory of known images checks before it decides, beside the rule below: the
    // fine detail of the centre (mean absolute Laplacian of a 96 x 96 grey thumbnail, in
    // quarter levels: text and edges against smooth gradients) and the picture's aspect
    // (32 log2(width / height)). Neither is in the 90 digits of PrintToHex; a print read from
    // a memory written without them has bChecked false.
    std::uint8_t detail = 0;
    std::int8_t aspect = 0;
    bool bChecked = false;
    bool operator==(const ImagePrint&) const = default;
};

// The rule's settings, measured by bench/dups/bench_near_duplicates on crops of the installed
// wallpapers and variants of them (see the README): 97.0 % of variants with every change at
// once joined, 0.20 % of pairs of distinct pictures. A floor of 8 rather than 6 keeps the
// copies of low-contrast text banners together.
inline constexpr double kMinSpread = 8.0;    // grey levels
inline constexpr double kShapeScale = 32.0;  // a byte per 1/32 of the spread
inline constexpr double kMaxShapeRms = 0.7;  // in spreads, root mean square over the cells
inline constexpr int kMaxTintLevels = 15;    // the largest tint difference of a quarter
inline constexpr double kMaxSpreadRatio = 1.5;  // of the larger spread to the smaller (both at
                                                // least kMinSpread)

// What a print is taken of: the whole picture (near-duplicate families), or its content, with
// the plain or copied margins at its edges taken off first (kMaxMarginShare of each side at
// most): the prints a memory of known images keeps, since campaigns pad and cut a template at
// its edges, which moves a page's content about within the picture.
enum class PrintFrame { kPicture, kContent };
inline constexpr double kMaxMarginShare = 0.15;
// An edge line is margin while at most kMarginSpeckShare of its pixels, or kMarginSpecks in a
// short line, differ from the outermost line by more than kMarginLevels: noise and
// re-encoding leave a margin plain.
inline constexpr int kMarginLevels = 20;
inline constexpr double kMarginSpeckShare = 0.01;
inline constexpr double kMarginSpecks = 2;

// The print of a decoded picture (grey, BGR or BGRA); none for an empty one.
std::optional<ImagePrint> MakeImagePrint(const cv::Mat& image,
                                         PrintFrame frame = PrintFrame::kPicture);

// The picture's content: `image` less the margins described above, but for each margin's
// innermost line. A smooth photograph loses a few lines where its edges barely change.
cv::Rect ContentOf(const cv::Mat& image);

// Whether two prints are of one picture, as the settings above tell.
bool IsNearDuplicate(const ImagePrint& a, const ImagePrint& b);

// The memory's rule, stricter where it must be and looser where campaigns vary more than the
// family rule allows: both prints checked, the picture not flat (spread at least kMinKnownSpread),
// aspects at most kMaxAspectRatio apart, details at most kMaxDetailRatio apart (over a floor
// of kMinDetail), the spreads as IsNearDuplicate has them, the shapes within kMaxKnownShapeRms
// (prints of the content line up closer than prints of the picture), and the tints of the
// quarters as IsNearDuplicate has them once a colour cast common to the four quarters (at
// most kMaxCastLevels a channel) is taken off: campaigns shift a template's colours whole.
// A print without the checks is judged by IsNearDuplicate alone, as memories were before.
inline constexpr double kMaxAspectRatio = 1.6;
inline constexpr double kMaxDetailRatio = 1.6;
inline constexpr double kMinDetail = 4.0;     // levels
inline constexpr int kMaxCastLevels = 30;
inline constexpr int kMinKnownSpread = 2;  // grey levels: flatter pictures are not decided
inline constexpr double kMaxKnownShapeRms = 0.6;
bool IsKnownCopy(const ImagePrint& known, const ImagePrint& print);

// The shape's squared distance of two prints: which of several joined prints is nearest.
int ShapeDistance(const ImagePrint& a, const ImagePrint& b);

// The print as 90 hexadecimal digits, and back; false for text that is no print. The checks
// go as 4 digits (detail, aspect) of their own.
std::string PrintToHex(const ImagePrint& print);
bool PrintFromHex(std::string_view text, ImagePrint& print);
std::string CheckToHex(const ImagePrint& print);
bool CheckFromHex(std::string_view text, ImagePrint& print);
