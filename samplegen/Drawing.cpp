/*
 * Painting helpers that draw random colours, choose a font size for a given width and paint one
 * line of text. DrawTextLine uses the font already set on the painter, so a caller sets it first,
 * for instance at the size FittingSize returned.
 */
#include "Drawing.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <array>

#include "Prng.h"

QColor RandomColour(CPrng& prng, int low, int high) {
    return QColor(prng.Between(low, high), prng.Between(low, high), prng.Between(low, high));
}

// Tries sizes falling by about a tenth, rounded down: 20, 18, 16, 14, 12, 10, 9, 8. Size 8 is
// returned unmeasured, so the text may still be wider than `width` there.
int FittingSize(const QFont& font, const QString& text, int width, int maxSize) {
    QFont probe = font;
    int size = std::max(8, maxSize);
    for (; size > 8; size = size * 9 / 10) {
        probe.setPixelSize(size);
        if (QFontMetrics(probe).horizontalAdvance(text) <= width) break;
    }
    return size;
}

void DrawTextLine(QPainter& painter, const QRect& box, const QString& text, const QColor& colour,
                  Qt::Alignment align, int effect) {
    if (effect == 1) {  // drop shadow
        painter.setPen(colour.lightness() > 128 ? QColor(40, 40, 40) : QColor(200, 200, 200));
        painter.drawText(box.translated(2, 2), align | Qt::AlignVCenter, text);
    }
    if (effect == 2) {  // outlined letters
        const QFontMetrics metrics(painter.font());
        const int width = metrics.horizontalAdvance(text);
        int x = box.left();
        if (align & Qt::AlignHCenter) x = box.left() + (box.width() - width) / 2;
        // A path is placed by its baseline, not its box: height 40, ascent 15 and descent 5 put it
        // 25 below the top.
        const int y = box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2;
        QPainterPath path;
        path.addText(x, y, painter.font(), text);
        painter.setPen(QPen(colour.lightness() > 128 ? Qt::black : Qt::white, 2));
        painter.setBrush(colour);
        painter.drawPath(path);
        // Cleared so that shapes painted afterwards are not filled with the text colour.
        painter.setBrush(Qt::NoBrush);
        return;
    }
    painter.setPen(colour);
    painter.drawText(box, align | Qt::AlignVCenter, text);
}
