/*
 * Draws a random image size and a random JPEG quality from the caller's generator. DrawShape picks
 * one of four shape makers by weight and passes its result through Fit, so the makers themselves
 * need not respect the size limits. The results depend on the sequence of draws, so adding,
 * removing or reordering one changes what the same seed gives.
 */
#include "SampleShape.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Prng.h"

namespace {

constexpr int kMinWidth = 200, kMaxWidth = 1024, kMinHeight = 150, kMaxHeight = 1024;
constexpr int kMaxPixels = 1024 * 768;

// Small pictures are more common than large ones.
int SkewedLength(CPrng& prng, int low, int high) {
    // Squaring u pulls lengths towards low: for 260 to 1024, u = 0.5 gives 260 + 191 = 451, not
    // the midpoint 642.
    const double u = prng.Unit();
    return low + static_cast<int>((high - low) * u * u);
}

cv::Size CameraShape(CPrng& prng) {
    static const std::array<double, 4> kRatios = {3.0 / 4.0, 2.0 / 3.0, 9.0 / 16.0, 1.0};
    const int longSide = SkewedLength(prng, 260, 1024);
    const int shortSide = static_cast<int>(longSide * prng.Pick(kRatios));
    return prng.Percent(30) ? cv::Size(shortSide, longSide) : cv::Size(longSide, shortSide);
}

cv::Size OddCrop(CPrng& prng) {
    const int width = SkewedLength(prng, 220, 1000);
    // Drawn on a log scale so that tall and wide shapes are treated alike: the step from 1 to 2 is
    // as likely as the step from 0.5 to 1.
    const double aspect = std::exp(prng.Real(std::log(0.45), std::log(2.4)));
    return {width, static_cast<int>(width / aspect)};
}

// A screen or a window of one, shrunk as mail programs and forums shrink them.
cv::Size ScreenShape(CPrng& prng) {
    static const std::array<cv::Size, 6> kScreens = {cv::Size(640, 480),  cv::Size(800, 600),
                                                     cv::Size(1024, 768), cv::Size(1280, 720),
                                                     cv::Size(1366, 768), cv::Size(1280, 1024)};
    const cv::Size screen = prng.Pick(kScreens);
    const double scale = prng.Real(0.35, 1.0);
    const bool window = prng.Percent(50);
    // Braces evaluate from left to right, so the width factor is drawn before the height factor. A
    // window draws the two separately and so loses the screen's aspect ratio.
    return {static_cast<int>(screen.width * scale * (window ? prng.Real(0.5, 1.0) : 1.0)),
            static_cast<int>(screen.height * scale * (window ? prng.Real(0.5, 1.0) : 1.0))};
}

// Wide banners and tall flyers, cards and receipts.
cv::Size BannerShape(CPrng& prng) {
    if (prng.Percent(50)) {
        const int width = prng.Between(400, 1000);
        return {width, static_cast<int>(width / prng.Real(2.0, 3.4))};
    }
    const int height = prng.Between(450, 1000);
    return {static_cast<int>(height * prng.Real(0.3, 0.62)), height};
}

// Clamps each side first, which may change the aspect ratio, then shrinks both by one factor if
// the area is still too large. 1024 x 1024 has 1048576 pixels against 786432, so the scale is
// 0.866 and the result 886 x 886; rounding down keeps it within the limit.
cv::Size Fit(cv::Size size) {
    size.width = std::clamp(size.width, kMinWidth, kMaxWidth);
    size.height = std::clamp(size.height, kMinHeight, kMaxHeight);
    if (size.width * size.height > kMaxPixels) {
        const double scale = std::sqrt(double(kMaxPixels) / (double(size.width) * size.height));
        size.width = std::max(kMinWidth, static_cast<int>(size.width * scale));
        size.height = std::max(kMinHeight, static_cast<int>(size.height * scale));
    }
    return size;
}

}  // namespace

cv::Size DrawShape(CPrng& prng) {
    // The thresholds are cumulative: the shares are 35, 25, 22 and 18 in 100.
    const int kind = prng.Below(100);
    if (kind < 35) return Fit(CameraShape(prng));
    if (kind < 60) return Fit(OddCrop(prng));
    if (kind < 82) return Fit(ScreenShape(prng));
    return Fit(BannerShape(prng));
}

int DrawQuality(CPrng& prng) {
    const int kind = prng.Below(100);
    if (kind < 40) return prng.Between(85, 95);
    if (kind < 78) return prng.Between(70, 84);
    return prng.Between(45, 69);
}
