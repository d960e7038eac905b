#include "SpamPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "Obfuscation.h"
#include "OfferText.h"
#include "PhotoLibrary.h"
#include "Pictures.h"
#include "Prng.h"

namespace {

constexpr int kPharmacy = 2;
constexpr int kWatches = 3;

// Squaring u favours narrow pictures: u = 0.5 gives 280 + 130 = 410 wide. The height follows from
// the width and is then clamped, so 300 wide at 0.45 becomes 150 high instead of 135, and 700 wide
// at 1.3 becomes 768 instead of 910.
QSize SpamSize(CPrng& prng) {
    const double u = prng.Unit();
    const int width = 280 + static_cast<int>(520 * u * u);
    const int height = std::clamp(static_cast<int>(width * prng.Real(0.45, 1.3)), 150, 768);
    return {width, height};
}

QColor BackgroundColour(CPrng& prng) {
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

// Fills the whole area, plain or as a gradient, before any pattern goes on top. Light bases run to
// a darker shade and dark ones to a lighter one, so the gradient has room to change.
void PaintBackground(QPainter& painter, const QRect& area, CPrng& prng, const QColor& base) {
    if (prng.Percent(35)) {
        QLinearGradient gradient(area.topLeft(),
                                 prng.Percent(50) ? area.bottomLeft() : area.topRight());
        gradient.setColorAt(0, base);
        gradient.setColorAt(1, base.lightness() > 128 ? base.darker(prng.Between(130, 220))
                                                      : base.lighter(prng.Between(160, 300)));
        painter.fillRect(area, gradient);
    } else {
        painter.fillRect(area, base);
    }
    if (prng.Percent(25)) {  // a fine pattern that breaks up flat colour for the filters
        static const std::array<Qt::BrushStyle, 6> kPatterns = {
            Qt::Dense5Pattern,    Qt::Dense6Pattern, Qt::CrossPattern,
            Qt::DiagCrossPattern, Qt::BDiagPattern,  Qt::HorPattern};
        // Stays close to the base colour, so the pattern remains faint behind the text.
        const QColor ink = base.lightness() > 128 ? base.darker(115) : base.lighter(140);
        painter.fillRect(area, QBrush(ink, prng.Pick(kPatterns)));
    }
}

// Qt centres a pen on the outline, so the rectangle is moved in by half the pen width to keep the
// whole stroke inside the area. A width of 5 moves the left and top by 2 and the right and bottom
// by 3, because drawRect already reaches one pixel past the rectangle's size.
void PaintBorder(QPainter& painter, const QRect& area, CPrng& prng, const QColor& background) {
    const int width = prng.Between(2, 8);
    painter.setPen(QPen(ContrastingColour(prng, background), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2));
    if (prng.Percent(25)) {
        // Measured from the area's edge and including the first border's width, so the thin second
        // line lies inside the thick one.
        const int gap = width + prng.Between(3, 8);
        painter.setPen(QPen(ContrastingColour(prng, background), prng.Between(1, 3)));
        painter.drawRect(area.adjusted(gap, gap, -gap - 1, -gap - 1));
    }
}

// Lines of offer text from top to bottom of `area`, the headline bigger and sometimes on a
// banner of its own.
void PaintOfferLines(QPainter& painter, QRect area, const QStringList& lines, CPrng& prng,
                     const CFontSet& fonts, const QColor& background) {
    const int count = static_cast<int>(lines.size());
    // The headline takes its share first and the other lines split the rest equally: a height of
    // 300 at 30 percent gives 90 for the headline and 70 for each of three more lines. The max
    // keeps a single line from dividing by zero.
    const int headlineHeight = area.height() * prng.Between(22, 35) / 100;
    const int lineHeight = (area.height() - headlineHeight) / std::max(1, count - 1);
    const QColor ink = ContrastingColour(prng, background);
    const Qt::Alignment align = prng.Percent(70) ? Qt::AlignHCenter : Qt::AlignLeft;
    int y = area.top();
    for (int i = 0; i < count; ++i) {
        const bool headline = i == 0;
        const int height = headline ? headlineHeight : lineHeight;
        const QRect box(area.left(), y, area.width(), height);
        QColor colour = headline || prng.Percent(30) ? ContrastingColour(prng, background) : ink;
        if (headline && prng.Percent(45)) {
            // The banner contrasts with the background, and the text colour is then drawn again to
            // contrast with the banner, which is now what lies behind it.
            const QColor banner = ContrastingColour(prng, background);
            painter.fillRect(box.adjusted(-4, 2, 4, -2), banner);
            colour = ContrastingColour(prng, banner);
        }
        QFont font = fonts.Pick(prng, height, headline || prng.Percent(40));
        font.setItalic(prng.Percent(10));
        // The width limit is 8 less than the area to match the 4 pixel inset on each side when the
        // line is drawn. Four fifths of the row height leaves space between rows.
        font.setPixelSize(FittingSize(font, lines[i], area.width() - 8, height * 8 / 10));
        painter.setFont(font);
        DrawTextLine(painter, box.adjusted(4, 0, -4, 0), lines[i], colour, align,
                     prng.Percent(70) ? 0 : prng.Between(1, 2));
        y += height;
    }
}

// Scatters 3 to 7 two-coloured capsules. Their length is a third of the shorter side but at least
// 12, so an area of 120 x 300 gives 40. Only the centres are kept inside the area, so the ends may
// reach beyond it.
void PaintPills(QPainter& painter, const QRect& area, CPrng& prng) {
    const int count = prng.Between(3, 7);
    const int length = std::max(12, std::min(area.width(), area.height()) / 3);
    for (int i = 0; i < count; ++i) {
        // Saved and restored for each pill, since translate and rotate would otherwise add up from
        // one to the next.
        painter.save();
        painter.translate(area.left() + prng.Below(std::max(1, area.width())),
                          area.top() + prng.Below(std::max(1, area.height())));
        painter.rotate(prng.Below(180));
        const QColor left = RandomColour(prng, 60, 255), right = RandomColour(prng, 150, 255);
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.setBrush(left);
        // The full capsule is drawn in the first colour, then the second covers its right half;
        // the other order would hide the second.
        painter.drawRoundedRect(QRectF(-length / 2.0, -length / 6.0, length, length / 3.0),
                                length / 6.0, length / 6.0);
        painter.setBrush(right);
        painter.drawRoundedRect(QRectF(0, -length / 6.0, length / 2.0, length / 3.0), length / 6.0,
                                length / 6.0);
        painter.restore();
    }
}

// Paints from back to front: strap, metal case, dial, hour marks, hands. The radius is 40 percent
// of the shorter side but at least 10, so 200 x 300 gives 80, and every later measure is a
// fraction of it.
void PaintWatch(QPainter& painter, const QRect& area, CPrng& prng) {
    const int radius = std::max(10, std::min(area.width(), area.height()) * 4 / 10);
    const QPoint centre = area.center();
    const QColor metal = prng.Percent(50) ? QColor(212, 175, 55) : QColor(190, 190, 200);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 30, 20));
    painter.drawRect(centre.x() - radius / 2, area.top(), radius, area.height());
    QRadialGradient ring(centre, radius);
    // The gradient starts at 0.8 because the dial, drawn later at 8/10 of the radius, covers
    // everything inside that.
    ring.setColorAt(0.8, metal.lighter(130));
    ring.setColorAt(1.0, metal.darker(160));
    painter.setBrush(ring);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(prng.Percent(50) ? QColor(250, 250, 245) : QColor(20, 30, 60));
    painter.drawEllipse(centre, radius * 8 / 10, radius * 8 / 10);
    painter.setPen(QPen(metal.darker(150), 2));
    // Twelve marks, 30 degrees apart, each drawn pointing up in a coordinate system turned about
    // the centre.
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
    // Adds to the first hand's rotation, as nothing is restored in between: 90 and then 60 puts
    // the longer hand at 150 degrees.
    painter.rotate(prng.Below(360));
    painter.drawLine(0, 0, 0, -radius * 6 / 10);
    painter.restore();
}

void PaintProduct(QPainter& painter, const QRect& area, int category, CPrng& prng,
                  const CPhotoLibrary& photos) {
    // The chance is drawn only when the category matches, so other categories use up no draw here.
    // The remaining 30 percent of these two fall through to a photograph like the rest.
    if (category == kPharmacy && prng.Percent(70)) return PaintPills(painter, area, prng);
    if (category == kWatches && prng.Percent(70)) return PaintWatch(painter, area, prng);
    const QRect frame = area.adjusted(4, 4, -4, -4);
    // After the inset of 4 on each side, an area under 24 pixels in either direction gets no
    // picture.
    if (frame.width() < 16 || frame.height() < 16) return;
    painter.drawImage(frame.topLeft(),
                      ToQImage(TakePhoto(prng, photos, {frame.width(), frame.height()})));
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
}

cv::Mat PaintTextSpam(int category, CPrng& prng, const CPhotoLibrary& photos,
                      const CFontSet& fonts) {
    const QSize size = SpamSize(prng);
    // A new QImage has undefined pixels, so PaintBackground has to cover all of it before anything
    // else is drawn.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, prng.Percent(70));
    painter.setRenderHint(QPainter::TextAntialiasing, prng.Percent(75));
    const QColor background = BackgroundColour(prng);
    const QRect all(QPoint(0, 0), size);
    PaintBackground(painter, all, prng, background);
    const int margin = prng.Between(6, 20);
    QRect text = all.adjusted(margin, margin, -margin, -margin);
    if (prng.Percent(40)) {  // a product picture in a side column
        // The picture takes a quarter to about a third of the text area: 400 wide at 30 percent
        // gives a column of 120.
        const int column = text.width() * prng.Between(25, 38) / 100;
        const bool left = prng.Percent(50);
        const QRect product = left
                                  ? QRect(text.left(), text.top(), column, text.height())
                                  : QRect(text.right() - column, text.top(), column, text.height());
        // Cuts a sixth off the top and bottom, so a column 240 high holds a picture area of 160.
        PaintProduct(painter, product.adjusted(0, text.height() / 6, 0, -text.height() / 6),
                     category, prng, photos);
        // Takes the column and a gap of 4 away from the text area, so that the lines are fitted
        // beside the picture and not over it.
        text = left ? text.adjusted(column + 4, 0, 0, 0) : text.adjusted(0, 0, -column - 4, 0);
    }
    PaintOfferLines(painter, text, OfferLines(category, prng), prng, fonts, background);
    // Drawn after the text so that the border stays on top where they meet.
    if (prng.Percent(55)) PaintBorder(painter, all, prng, background);
    // The painter must finish with the image before its pixels are read for the conversion.
    painter.end();
    cv::Mat result = ToMat(image);
    Obfuscate(result, prng, 55);
    return result;
}

// Mostly a photograph, with a band or two of offer text over it.
cv::Mat PaintPhotoSpam(int category, CPrng& prng, const CPhotoLibrary& photos,
                       const CFontSet& fonts) {
    const QSize size = SpamSize(prng);
    QImage image = ToQImage(TakePhoto(prng, photos, {size.width(), size.height()}));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList offer = OfferLines(category, prng);
    // Takes just the first and last lines, as the band is low. The list must not be empty; with a
    // single line, the same text appears twice.
    const QStringList lines = {offer.front(), offer.back()};
    const int bandHeight = size.height() * prng.Between(18, 30) / 100;
    const bool top = prng.Percent(40);
    // The band spans the full width at the top or bottom edge: at 25 percent of a height of 400 it
    // is 100 high and starts at 0 or 300.
    const QRect band(0, top ? 0 : size.height() - bandHeight, size.width(), bandHeight);
    QColor fill = prng.Percent(50) ? QColor(255, 255, 255) : RandomColour(prng, 0, 255);
    const bool solid = prng.Percent(50);
    if (prng.Percent(75)) {
        // Alpha of 120 to 200 out of 255 lets the photograph show through the band.
        if (!solid) fill.setAlpha(prng.Between(120, 200));
        painter.fillRect(band, fill);
    }
    PaintOfferLines(painter, band.adjusted(6, 2, -6, -2), lines, prng, fonts, fill);
    painter.end();
    cv::Mat result = ToMat(image);
    Obfuscate(result, prng, 25);
    return result;
}

}  // namespace

// About 18 in 100 pictures are photographs with a band; the others are text designs.
cv::Mat PaintSpam(int category, CPrng& prng, const CPhotoLibrary& photos, const CFontSet& fonts) {
    return prng.Percent(18) ? PaintPhotoSpam(category, prng, photos, fonts)
                            : PaintTextSpam(category, prng, photos, fonts);
}
