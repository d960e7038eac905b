/*
 * Picks ink and ground colours from a fixed ink table per style, or from random ranges for the
 * grounds of kA. The ground comes first, since an ink is chosen by its contrast with the
 * background passed in. Both functions advance the caller's generator, so the order of calls
 * decides the colours.
 */
#include "Palette.h"

#include <array>
#include <cstdlib>

#include "Drawing.h"
#include "Prng.h"

namespace {

// The first entry must stay dark and the second light, in both tables: InkFrom falls back on them
// by position.
const std::array<QColor, 10> kPrimaryInk = {
    QColor(0, 0, 0),    QColor(255, 255, 255), QColor(220, 0, 0),   QColor(0, 0, 200),
    QColor(0, 120, 0),  QColor(255, 220, 0),   QColor(200, 0, 160), QColor(255, 120, 0),
    QColor(0, 90, 160), QColor(130, 0, 0)};

const std::array<QColor, 10> kRetroInk = {
    QColor(38, 50, 56),   QColor(253, 246, 227), QColor(0, 128, 128),  QColor(233, 110, 80),
    QColor(214, 160, 30), QColor(120, 60, 110),  QColor(20, 40, 90),   QColor(150, 200, 160),
    QColor(170, 40, 70),  QColor(90, 70, 50)};

template <std::size_t N>
QColor InkFrom(CPrng& prng, const std::array<QColor, N>& inks, const QColor& background) {
    const int lightness = background.lightness();
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QColor& ink = prng.Pick(inks);
        // On white (lightness 255) the red at 110 passes with a gap of 145; on a ground of 128 its
        // gap is 18 and another ink is drawn.
        if (std::abs(ink.lightness() - lightness) > 90) return ink;
    }
    return lightness > 128 ? inks[0] : inks[1];
}

}  // namespace

QColor InkOn(CPrng& prng, const QColor& background, SampleStyle style) {
    return style == SampleStyle::kA ? InkFrom(prng, kPrimaryInk, background)
                                    : InkFrom(prng, kRetroInk, background);
}

QColor GroundColour(CPrng& prng, SampleStyle style) {
    if (style == SampleStyle::kB) {
        // Drawn before the switch, so the generator moves on even when cream is returned.
        const QColor base = prng.Pick(kRetroInk);
        switch (prng.Below(3)) {
            case 0:
                return kRetroInk[1];  // cream
            case 1:
                return base.lighter(prng.Between(130, 170));
            default:
                return base;
        }
    }
    switch (prng.Below(4)) {
        case 0:
            return QColor(255, 255, 255);
        case 1:
            return RandomColour(prng, 190, 255);  // pastel
        case 2:
            return QColor::fromHsv(prng.Below(360), prng.Between(150, 255), prng.Between(150, 255));
        default:
            return RandomColour(prng, 0, 70);  // dark
    }
}
