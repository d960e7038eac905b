#pragma once
#include <QColor>

#include "SampleStyle.h"

class CPrng;

// The colours of spam templates: style a paints in pure primaries on white, pastel, strong or
// dark grounds; style b in muted retro tones on cream and tinted grounds. No colour is in both.

// An ink of the style different enough from `background` to be read.
QColor InkOn(CPrng& prng, const QColor& background, SampleStyle style);
// A ground for a template of the style.
QColor GroundColour(CPrng& prng, SampleStyle style);
