#pragma once
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <string>

#include "SampleStyle.h"

class CPrng;
class CPhotoLibrary;
class CFontSet;

// Pieces that the template families of both styles are built from.

// Lines of offer text from top to bottom of `area`, the headline bigger and sometimes on a
// banner of its own, in the style's inks.
void PaintOfferLines(QPainter& painter, QRect area, const QStringList& lines, CPrng& prng,
                     const CFontSet& fonts, const QColor& background, SampleStyle style);

// A product picture for the category: pills, a watch, or a photograph in a frame.
void PaintProduct(QPainter& painter, const QRect& area, int category, CPrng& prng,
                  const CPhotoLibrary& photos, std::string& photo);
