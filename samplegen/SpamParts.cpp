/*
 * Paints the text block and the product picture that the spam layouts place inside rectangles of
 * their own. Both entry points draw through the caller's QPainter and take their random choices
 * from the caller's CPrng, so the order of the draws shapes the picture and a moved or added draw
 * changes what follows it. Lettering colours are picked with InkOn against whatever lies beneath.
 * The source of a photograph goes back through `photo`; the painted shapes leave that string
 * alone.
 */
#include "SpamParts.h"

#include <QRadialGradient>
#include <algorithm>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "Palette.h"
#include "Pictures.h"
#include "Prng.h"

namespace {

constexpr int kPharmacy = 2;
constexpr int kWatches = 3;

// Only a pill's centre is kept inside `area`; its ends may stick out. An area of 90 by 120 gives
// pills 30 long and 10 high with a corner radius of 5, which makes the ends half circles.
void PaintPills(QPainter& painter, const QRect& area, CPrng& prng) {
    const int count = prng.Between(3, 7);
    const int length = std::max(12, std::min(area.width(), area.height()) / 3);
    for (int i = 0; i < count; ++i) {
        painter.save();
        painter.translate(area.left() + prng.Below(std::max(1, area.width())),
                          area.top() + prng.Below(std::max(1, area.height())));
        painter.rotate(prng.Below(180));
        const QColor left = RandomColour(prng, 60, 255), right = RandomColour(prng, 150, 255);
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.setBrush(left);
        painter.drawRoundedRect(QRectF(-length / 2.0, -length / 6.0, length, length / 3.0),
                                length / 6.0, length / 6.0);
        // Drawn second so that it covers one half of the capsule, from the middle at x = 0 to the
        // end.
        painter.setBrush(right);
        painter.drawRoundedRect(QRectF(0, -length / 6.0, length / 2.0, length / 3.0), length / 6.0,
                                length / 6.0);
        painter.restore();
    }
}

void PaintWatch(QPainter& painter, const QRect& area, CPrng& prng) {
    // An area of 100 by 120 gives radius 40: a strap 40 wide, a dial out to 32, hour marks between
    // 24 and 28, hands of 16 and 24. Later shapes cover earlier ones, so the strap has to come
    // first.
    const int radius = std::max(10, std::min(area.width(), area.height()) * 4 / 10);
    const QPoint centre = area.center();
    const QColor metal = prng.Percent(50) ? QColor(212, 175, 55) : QColor(190, 190, 200);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 30, 20));
    painter.drawRect(centre.x() - radius / 2, area.top(), radius, area.height());
    QRadialGradient ring(centre, radius);
    ring.setColorAt(0.8, metal.lighter(130));
    ring.setColorAt(1.0, metal.darker(160));
    painter.setBrush(ring);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(prng.Percent(50) ? QColor(250, 250, 245) : QColor(20, 30, 60));
    painter.drawEllipse(centre, radius * 8 / 10, radius * 8 / 10);
    painter.setPen(QPen(metal.darker(150), 2));
    for (int h = 0; h < 12; ++h) {
        painter.save();
        painter.translate(centre);
        painter.rotate(h * 30);
        painter.drawLine(0, -radius * 7 / 10, 0, -radius * 6 / 10);
        painter.restore();
    }
    painter.save();
    painter.translate(centre);
    painter.setPen(QPen(metal.darker(200), 3));
    painter.rotate(prng.Below(360));
    painter.drawLine(0, 0, 0, -radius * 4 / 10);
    // Turns on from the first hand's angle, since rotations add up until restore().
    painter.rotate(prng.Below(360));
    painter.drawLine(0, 0, 0, -radius * 6 / 10);
    painter.restore();
}

}  // namespace

void PaintOfferLines(QPainter& painter, QRect area, const QStringList& lines, CPrng& prng,
                     const CFontSet& fonts, const QColor& background, SampleStyle style) {
    const int count = static_cast<int>(lines.size());
    // Of 200 pixels, 30 percent gives the headline 60, and with five lines the others get 140 / 4
    // = 35. The max() avoids a division by zero for a single line; an empty list draws nothing.
    const int headlineHeight = area.height() * prng.Between(22, 35) / 100;
    const int lineHeight = (area.height() - headlineHeight) / std::max(1, count - 1);
    const QColor ink = InkOn(prng, background, style);
    const Qt::Alignment align = prng.Percent(70) ? Qt::AlignHCenter : Qt::AlignLeft;
    int y = area.top();
    for (int i = 0; i < count; ++i) {
        const bool headline = i == 0;
        const int height = headline ? headlineHeight : lineHeight;
        const QRect box(area.left(), y, area.width(), height);
        QColor colour = headline || prng.Percent(30) ? InkOn(prng, background, style) : ink;
        if (headline && prng.Percent(45)) {
            const QColor banner = InkOn(prng, background, style);
            painter.fillRect(box.adjusted(-4, 2, 4, -2), banner);
            // The banner now lies under the text, so the ink is picked again, against the banner
            // instead of the background.
            colour = InkOn(prng, banner, style);
        }
        QFont font = fonts.Pick(prng, height, headline || prng.Percent(40));
        font.setItalic(prng.Percent(10));
        // Measured once the slant is set. The 8 pixels off the width match the 4 taken from both
        // sides of the text box below.
        font.setPixelSize(FittingSize(font, lines[i], area.width() - 8, height * 8 / 10));
        painter.setFont(font);
        DrawTextLine(painter, box.adjusted(4, 0, -4, 0), lines[i], colour, align,
                     prng.Percent(70) ? 0 : prng.Between(1, 2));
        y += height;
    }
}

void PaintProduct(QPainter& painter, const QRect& area, int category, CPrng& prng,
                  const CPhotoLibrary& photos, std::string& photo) {
    // The percentage is drawn only if the category matches. A miss, like the other categories,
    // goes on to a photograph.
    if (category == kPharmacy && prng.Percent(70)) return PaintPills(painter, area, prng);
    if (category == kWatches && prng.Percent(70)) return PaintWatch(painter, area, prng);
    const QRect frame = area.adjusted(4, 4, -4, -4);
    // An area of 60 by 20 leaves a frame 12 high and stops here: the place stays empty and `photo`
    // unchanged.
    if (frame.width() < 16 || frame.height() < 16) return;
    // Drawing at a point does not scale, so the photograph is requested in the frame's own size.
    painter.drawImage(frame.topLeft(),
                      ToQImage(TakePhoto(prng, photos, {frame.width(), frame.height()}, &photo)));
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
}
