#pragma once
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QStringList>

class CPrng;
class CFontSet;

// Painting helpers shared by the spam and the normal pictures.

QColor RandomColour(CPrng& prng, int low = 0, int high = 255);
// The largest pixel size up to `maxSize` at which `text` fits `width`.
int FittingSize(const QFont& font, const QString& text, int width, int maxSize);
// Draws one line centred or left-aligned in `box`, sometimes with an outline or a shadow.
void DrawTextLine(QPainter& painter, const QRect& box, const QString& text, const QColor& colour,
                  Qt::Alignment align, int effect);
