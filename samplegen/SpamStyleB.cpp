/*
 * Paints the three layouts of style B: a coupon, a fake message window and a stack of tilted
 * strips. They fill the ground first, since a QImage made from a size starts with undefined
 * pixels, and then work from back to front. Short texts go through FitText, which sets the font,
 * and then DrawTextLine, which draws; longer offers go to PaintOfferLines. Colours picked as inks
 * also serve as fills, and the lettering on such a fill gets an ink picked against it.
 */
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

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

constexpr SampleStyle kStyleB = SampleStyle::kB;

// Sets the painter's font and draws nothing, so it has to be called right before drawing into the
// same box. It uses the full box width; padding is up to the caller.
void FitText(QPainter& painter, const CFontSet& fonts, CPrng& prng, const QRect& box,
             const QString& text, bool bold) {
    QFont font = fonts.Pick(prng, box.height(), bold);
    font.setPixelSize(FittingSize(font, text, box.width(), box.height() * 8 / 10));
    painter.setFont(font);
}

}  // namespace

// A coupon to clip: a dashed cutting line, a round price badge, the offer beside it.
QImage PaintCoupon(int category, QSize size, CPrng& prng, const CFontSet& fonts) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = size.width(), h = size.height();
    const QColor ground = GroundColour(prng, kStyleB);
    image.fill(ground);
    const QColor ink = InkOn(prng, ground, kStyleB);
    // The unit for the coupon's spacing: margins, gaps and corner radius are multiples of it. A
    // picture of 600 by 400 gives 20.
    const int inset = std::max(6, std::min(w, h) / 20);
    painter.setPen(QPen(ink, std::max(2, inset / 3), Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRect(inset, inset, w - 2 * inset, h - 2 * inset), inset, inset);
    const QStringList offer = OfferLines(category, prng);
    const bool wide = w >= h;
    // The badge stands beside the text on wide pictures and above it on tall ones. At 600 by 400
    // it is min(200, 300) = 200 across, from x = 40 to 240, and the text runs from 260 to 560. At
    // 300 by 600 it is again 200, from y = 30 to 230, with the text below from 245 to 570.
    const int side = std::min(wide ? w / 3 : w * 2 / 3, wide ? h * 3 / 4 : h / 3);
    const QPoint centre = wide ? QPoint(inset * 2 + side / 2, h / 2) : QPoint(w / 2, inset * 2 + side / 2);
    const QColor badge = InkOn(prng, ground, kStyleB);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge);
    painter.drawEllipse(centre, side / 2, side / 2);
    // Drawn apart from the offer lines, in steps of ten: 3 gives "30% OFF". arg() replaces %1 and
    // leaves the second percent sign as text.
    const QString price = QString("%1% OFF").arg(prng.Between(3, 9) * 10);
    // Sized to stay inside the circle: with a side of 200 the box is 160 by 66, and its corners
    // lie about 87 from the centre, within the radius of 100.
    const QRect badgeBox(centre.x() - side * 4 / 10, centre.y() - side / 6, side * 8 / 10, side / 3);
    FitText(painter, fonts, prng, badgeBox, price, true);
    DrawTextLine(painter, badgeBox, price, InkOn(prng, badge, kStyleB), Qt::AlignHCenter, 0);
    const QRect text = wide ? QRect(inset * 3 + side, inset * 2, w - side - inset * 5, h - inset * 4)
                            : QRect(inset * 2, inset * 3 + side, w - inset * 4, h - side - inset * 5);
    PaintOfferLines(painter, text, offer, prng, fonts, ground, kStyleB);
    return image;
}

// A window that pretends to be a system message, over a photograph or a graded ground.
QImage PaintAlertWindow(int category, QSize size, CPrng& prng, const CPhotoLibrary& photos,
                        const CFontSet& fonts, std::string& photo) {
    const int w = size.width(), h = size.height();
    QImage image = prng.Percent(50) ? ToQImage(TakePhoto(prng, photos, {w, h}, &photo))
                                    : QImage(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // An empty `photo` means that the blank image was chosen and its pixels still need a ground.
    // This relies on the caller passing the string in empty; an old value would skip the fill.
    if (photo.empty()) {
        QLinearGradient ground(0, 0, 0, h);
        ground.setColorAt(0, GroundColour(prng, kStyleB));
        ground.setColorAt(1, GroundColour(prng, kStyleB));
        painter.fillRect(image.rect(), ground);
    }
    const QRect window(w / 12, h / 10, w * 10 / 12, h * 8 / 10);
    const QColor face(236, 232, 222), title = InkOn(prng, face, kStyleB);
    // The shadow goes first; the window then covers it except for 5 pixels at the right and
    // bottom.
    painter.fillRect(window.translated(5, 5), QColor(0, 0, 0, 90));
    painter.fillRect(window, face);
    const int bar = std::max(16, window.height() / 8);
    painter.fillRect(window.left(), window.top(), window.width(), bar, title);
    const QStringList offer = OfferLines(category, prng);
    const QRect titleBox(window.left() + 8, window.top(), window.width() - 16, bar);
    FitText(painter, fonts, prng, titleBox, offer.front(), true);
    DrawTextLine(painter, titleBox, offer.front(), InkOn(prng, title, kStyleB), Qt::AlignLeft, 0);
    // In a window of 400 by 320 the icon is min(80, 106) = 80. It starts 12 pixels in, and the
    // text starts at icon + 24, which leaves 12 between them and 8 at the right edge.
    const int icon = std::min(window.width() / 5, window.height() / 3);
    const QPoint tip(window.left() + 12 + icon / 2, window.top() + bar + 10);
    QPainterPath triangle;
    triangle.moveTo(tip);
    triangle.lineTo(tip.x() + icon / 2, tip.y() + icon);
    triangle.lineTo(tip.x() - icon / 2, tip.y() + icon);
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(214, 160, 30));
    painter.setPen(QPen(QColor(38, 50, 56), std::max(2, icon / 10)));
    painter.drawLine(tip.x(), tip.y() + icon / 3, tip.x(), tip.y() + icon * 2 / 3);
    const int buttons = std::max(18, window.height() / 7);
    const QRect text(window.left() + icon + 24, window.top() + bar + 6,
                     window.width() - icon - 32, window.height() - bar - buttons - 18);
    // The first line is already in the title bar, so the text starts with the second.
    PaintOfferLines(painter, text, offer.mid(1), prng, fonts, face, kStyleB);
    for (int b = 0; b < 2; ++b) {
        // Counts from the right: in a window 400 wide both buttons are 100 wide with 8 pixels
        // after them. "OK" is the outer one and takes the title's colour.
        const QRect button(window.right() - (b + 1) * (window.width() / 4 + 8),
                           window.bottom() - buttons - 6, window.width() / 4, buttons);
        painter.setPen(QPen(QColor(90, 70, 50), 1));
        painter.setBrush(b == 0 ? title : face);
        painter.drawRect(button);
        const QString label = b == 0 ? "OK" : "Cancel";
        FitText(painter, fonts, prng, button, label, false);
        DrawTextLine(painter, button, label, InkOn(prng, b == 0 ? title : face, kStyleB),
                     Qt::AlignHCenter, 0);
    }
    return image;
}

// Each line on a strip of its own colour, the strips slightly tilted.
QImage PaintStrips(int category, QSize size, CPrng& prng, const CFontSet& fonts) {
    QImage image(size, QImage::Format_RGB32);
    const QColor ground = GroundColour(prng, kStyleB);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList offer = OfferLines(category, prng);
    const int w = size.width(), h = size.height();
    const int n = static_cast<int>(offer.size());
    // One share more than there are lines, which leaves half a strip free at the top and bottom
    // for the tilt. It also keeps the divisor above zero for an empty offer.
    const int strip = h / (n + 1);
    const double tilt = prng.Real(-4.0, 4.0);
    for (int i = 0; i < n; ++i) {
        painter.save();
        // Moves the origin to the strip's centre so that it turns about its middle. The sum comes
        // to strip * (i + 1): with height 600 and five lines, the centres lie at 100, 200 and so
        // on to 500. Without save() and restore() the moves would add up.
        painter.translate(w / 2.0, strip * (i + 0.5) + strip / 2.0);
        painter.rotate(tilt * (i % 2 == 0 ? 1 : -1));
        const QColor colour = InkOn(prng, ground, kStyleB);
        // Runs 10 pixels past both sides so that the tilt does not readily bare the ends. The text
        // box goes in by 16, which leaves 6 pixels inside the picture.
        const QRect box(-w / 2 - 10, -strip / 2 + 2, w + 20, strip - 4);
        painter.fillRect(box, colour);
        const QRect textBox = box.adjusted(16, 0, -16, 0);
        FitText(painter, fonts, prng, textBox, offer[i], i == 0 || prng.Percent(50));
        DrawTextLine(painter, textBox, offer[i], InkOn(prng, colour, kStyleB),
                     i % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight, 0);
        painter.restore();
    }
    return image;
}
