#include "NormalPainter.h"

#include <QPainter>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "OfferText.h"
#include "Pictures.h"
#include "Prng.h"

namespace {

// Camera-like shapes: 4:3, 3:2 or portrait, small sizes more common than large ones.
cv::Size PhotoSize(CPrng& prng) {
    const double u = prng.Unit();
    const int longSide = 240 + static_cast<int>(784 * u * u);
    const double ratio = prng.Percent(60) ? 0.75 : (prng.Percent(60) ? 2.0 / 3.0 : 0.5625);
    const int shortSide = std::max(150, static_cast<int>(longSide * ratio));
    return prng.Percent(20) && longSide <= 768 ? cv::Size(std::max(200, shortSide), longSide)
                                               : cv::Size(longSide, std::min(768, shortSide));
}

// Camera pictures vary in exposure and are never quite clean.
void DevelopPhoto(cv::Mat& photo, CPrng& prng) {
    photo.convertTo(photo, -1, prng.Real(0.8, 1.2), prng.Real(-20.0, 20.0));
    if (prng.Percent(20)) cv::GaussianBlur(photo, photo, cv::Size(), prng.Real(0.6, 1.4));
}

void AddCaption(cv::Mat& photo, CPrng& prng, const CFontSet& fonts) {
    QImage image = ToQImage(photo);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = image.width(), h = image.height();
    if (prng.Percent(45)) {  // the orange date stamp of a compact camera
        painter.setFont(fonts.Pick(prng, std::max(10, h / 18), true));
        painter.setPen(QColor(255, 140, 30));
        painter.drawText(QRect(0, 0, w - 10, h - 8), Qt::AlignRight | Qt::AlignBottom,
                         QString("'%1 %2 %3")
                             .arg(prng.Between(0, 8), 2, 10, QChar('0'))
                             .arg(prng.Between(1, 12))
                             .arg(prng.Between(1, 28)));
    } else {
        const QString caption = PhotoCaption(prng);
        QFont font = fonts.Pick(prng, h / 8, prng.Percent(50));
        font.setItalic(prng.Percent(40));
        font.setPixelSize(FittingSize(font, caption, w * 9 / 10, h / 8));
        painter.setFont(font);
        const QRect box(0, prng.Percent(50) ? h / 20 : h * 3 / 4, w, h / 5);
        DrawTextLine(painter, box, caption, prng.Percent(60) ? Qt::white : Qt::yellow,
                     Qt::AlignHCenter, prng.Between(1, 2));
    }
    painter.end();
    photo = ToMat(image);
}

}  // namespace

cv::Mat PaintNormal(CPrng& prng, const CPhotoLibrary& photos, const CFontSet& fonts) {
    const cv::Size size = PhotoSize(prng);
    const int kind = prng.Below(100);
    if (kind < 8) return PaintChart(prng, size, fonts);
    if (kind < 15) return PaintDesktop(prng, size, fonts);
    if (kind < 22) return PaintCartoon(prng, size);
    cv::Mat photo = TakePhoto(prng, photos, size);
    DevelopPhoto(photo, prng);
    if (kind < 36) AddCaption(photo, prng, fonts);
    return photo;
}
