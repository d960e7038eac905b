/*
 * Paints the three layouts of style A: a text sheet, a photograph with a text band and a web
 * banner. They share one course: lay the ground over the whole image, divide it into rectangles,
 * then hand offer lines to PaintOfferLines with the colour that lies beneath them. The ground must
 * come first, because a QImage made from a size starts with undefined pixels. Layout, colours and
 * text come from one CPrng, so equal generator states give equal pictures as long as the order of
 * the draws is kept.
 */
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "OfferText.h"
#include "Palette.h"
#include "Pictures.h"
#include "Prng.h"
#include "SpamFamilies.h"
#include "SpamParts.h"

namespace {

constexpr SampleStyle kStyleA = SampleStyle::kA;

// Both branches cover the full area, which the callers rely on. `base` stays the reference colour
// for the inks even when a gradient runs away from it.
void PaintBackground(QPainter& painter, const QRect& area, CPrng& prng, const QColor& base) {
    if (prng.Percent(35)) {
        QLinearGradient gradient(area.topLeft(),
                                 prng.Percent(50) ? area.bottomLeft() : area.topRight());
        gradient.setColorAt(0, base);
        // A light base runs darker and a dark one lighter, so the second colour has room to
        // differ. darker(200) halves the brightness value, lighter(200) doubles it.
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
        // Kept close to the base: darker(115) takes about 13 percent off the brightness. The gaps
        // of a pattern brush stay transparent, so a gradient still shows through.
        const QColor ink = base.lightness() > 128 ? base.darker(115) : base.lighter(140);
        painter.fillRect(area, QBrush(ink, prng.Pick(kPatterns)));
    }
}

void PaintBorder(QPainter& painter, const QRect& area, CPrng& prng, const QColor& background) {
    const int width = prng.Between(2, 8);
    painter.setPen(QPen(InkOn(prng, background, kStyleA), width));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles the edge it follows, so the rectangle moves in by half the width to keep the
    // line within the picture. The right and bottom take more because drawRect puts those edges
    // one pixel further out: width 5 moves in 2 at the left and 3 at the right.
    painter.drawRect(area.adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2));
    if (prng.Percent(25)) {
        // Counted from the picture's edge, so the second line starts clear of the first, whatever
        // its width.
        const int gap = width + prng.Between(3, 8);
        painter.setPen(QPen(InkOn(prng, background, kStyleA), prng.Between(1, 3)));
        painter.drawRect(area.adjusted(gap, gap, -gap - 1, -gap - 1));
    }
}

}  // namespace

QImage PaintOfferSheet(int category, QSize size, CPrng& prng, const CPhotoLibrary& photos,
                       const CFontSet& fonts, std::string& photo) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, prng.Percent(70));
    painter.setRenderHint(QPainter::TextAntialiasing, prng.Percent(75));
    const QColor background = GroundColour(prng, kStyleA);
    const QRect all(QPoint(0, 0), size);
    PaintBackground(painter, all, prng, background);
    const int margin = prng.Between(6, 20);
    // From here `text` is the space still free. A picture of 400 by 300 with margin 10 leaves 380
    // by 280; a column of 30 percent takes 114 and a gap of 4, which leaves 262 for the text.
    QRect text = all.adjusted(margin, margin, -margin, -margin);
    if (prng.Percent(40)) {  // a product picture in a side column
        const int column = text.width() * prng.Between(25, 38) / 100;
        const bool left = prng.Percent(50);
        const QRect product = left
                                  ? QRect(text.left(), text.top(), column, text.height())
                                  : QRect(text.right() - column, text.top(), column, text.height());
        // Cuts a sixth off the top and the bottom, so the product sits in the middle of its
        // column: 188 of 280 pixels.
        PaintProduct(painter, product.adjusted(0, text.height() / 6, 0, -text.height() / 6),
                     category, prng, photos, photo);
        text = left ? text.adjusted(column + 4, 0, 0, 0) : text.adjusted(0, 0, -column - 4, 0);
    }
    PaintOfferLines(painter, text, OfferLines(category, prng), prng, fonts, background, kStyleA);
    // Painted last, so the border lies over text and picture where they meet.
    if (prng.Percent(55)) PaintBorder(painter, all, prng, background);
    return image;
}

// Mostly a photograph, with a band of offer text over it.
QImage PaintPhotoBand(int category, QSize size, CPrng& prng, const CPhotoLibrary& photos,
                      const CFontSet& fonts, std::string& photo) {
    QImage image = ToQImage(TakePhoto(prng, photos, {size.width(), size.height()}, &photo));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList offer = OfferLines(category, prng);
    // A band this low has room for little text, so only the first and last offer lines are used.
    // front() and back() need a list that is not empty.
    const QStringList lines = {offer.front(), offer.back()};
    const int bandHeight = size.height() * prng.Between(18, 30) / 100;
    const bool top = prng.Percent(40);
    const QRect band(0, top ? 0 : size.height() - bandHeight, size.width(), bandHeight);
    QColor fill = prng.Percent(50) ? QColor(255, 255, 255) : RandomColour(prng, 0, 255);
    // In the remaining quarter the text lies straight on the photograph, while `fill` still steers
    // the choice of inks.
    if (prng.Percent(75)) {
        // An alpha of 120 to 200 out of 255 lets the photograph show through the band.
        if (prng.Percent(50)) fill.setAlpha(prng.Between(120, 200));
        painter.fillRect(band, fill);
    }
    PaintOfferLines(painter, band.adjusted(6, 2, -6, -2), lines, prng, fonts, fill, kStyleA);
    return image;
}

// A web advertisement: a headline bar, the offer, and a call to action on a rounded button.
QImage PaintWebBanner(int category, QSize size, CPrng& prng, const CFontSet& fonts) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor background = GroundColour(prng, kStyleA);
    const QRect all(QPoint(0, 0), size);
    PaintBackground(painter, all, prng, background);
    const QStringList offer = OfferLines(category, prng);
    const int w = size.width(), h = size.height();
    const int bar = h * prng.Between(18, 28) / 100;
    // An ink picked against the ground serves as a fill here, and the headline's ink is then
    // picked against that fill. The button below repeats the pattern.
    const QColor barColour = InkOn(prng, background, kStyleA);
    painter.fillRect(0, 0, w, bar, barColour);
    QFont font = fonts.Pick(prng, bar, true);
    font.setPixelSize(FittingSize(font, offer.front(), w - 16, bar * 8 / 10));
    painter.setFont(font);
    DrawTextLine(painter, QRect(8, 0, w - 16, bar), offer.front(), InkOn(prng, barColour, kStyleA),
                 Qt::AlignHCenter, prng.Between(0, 2));
    // At height 300, a bar of 60 and a button of 45 put the offer at 64 to 243 and the button at
    // 247 to 292. The floor of 24 keeps the button usable on low banners.
    const int button = std::max(24, h * prng.Between(14, 20) / 100);
    // Takes the lines between the first and the last, which the bar and button show. The first of
    // them is treated as a headline; with only two lines the list is empty and nothing is drawn.
    PaintOfferLines(painter, QRect(10, bar + 4, w - 20, h - bar - button - 16),
                    offer.mid(1, offer.size() - 2), prng, fonts, background, kStyleA);
    const QRect knob(w / 6, h - button - 8, w * 2 / 3, button);
    const QColor knobColour = InkOn(prng, background, kStyleA);
    painter.setPen(QPen(knobColour.darker(150), 2));
    painter.setBrush(knobColour);
    painter.drawRoundedRect(knob, button / 3.0, button / 3.0);
    font = fonts.Pick(prng, button, true);
    font.setPixelSize(FittingSize(font, offer.back(), knob.width() - 12, button * 7 / 10));
    painter.setFont(font);
    DrawTextLine(painter, knob, offer.back(), InkOn(prng, knobColour, kStyleA), Qt::AlignHCenter,
                 0);
    return image;
}
