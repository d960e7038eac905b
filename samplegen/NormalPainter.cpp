/*
 * Makes one picture for the normal side of the samples. A single draw chooses the kind, and that
 * kind's painter goes on drawing from the same generator, so the order of draws decides the whole
 * image. Painted kinds pass through one helper that names them and sometimes adds grain.
 * Photographs come from the library, are varied in exposure and sharpness, and may then get a
 * caption by way of a Qt image.
 */
#include "NormalPainter.h"

#include <QPainter>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "Obfuscation.h"
#include "OfferText.h"
#include "Pictures.h"
#include "Prng.h"
#include "TextPictures.h"

namespace {

// Camera pictures vary in exposure and are never quite clean: a phone sharpens them and its
// sensor adds grain, which the smooth wallpapers they are cut from do not have.
void DevelopPhoto(cv::Mat& photo, CPrng& prng) {
    // Results saturate: 240 * 1.2 + 20 = 308 becomes 255.
    photo.convertTo(photo, -1, prng.Real(0.8, 1.2), prng.Real(-20.0, 20.0));
    // A fifth is blurred and half of the rest sharpened, which leaves 40% as they were.
    if (prng.Percent(20)) {
        cv::GaussianBlur(photo, photo, cv::Size(), prng.Real(0.6, 1.4));
    } else if (prng.Percent(50)) {
        cv::Mat soft;
        cv::GaussianBlur(photo, soft, cv::Size(), 1.5);
        const double amount = prng.Real(0.5, 1.5);
        // The weights sum to 1, so flat areas keep their value and edges gain contrast: with
        // amount 1, a pixel of 120 whose blurred value is 100 becomes 140.
        cv::addWeighted(photo, 1.0 + amount, soft, -amount, 0.0, photo);
    }
    if (prng.Percent(75)) AddGrain(photo, prng);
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
        // The lower box ends at 95% of the height (3/4 + 1/5), inside the picture.
        const QRect box(0, prng.Percent(50) ? h / 20 : h * 3 / 4, w, h / 5);
        DrawTextLine(painter, box, caption, prng.Percent(60) ? Qt::white : Qt::yellow,
                     Qt::AlignHCenter, prng.Between(1, 2));
    }
    painter.end();
    photo = ToMat(image);
}

}  // namespace

cv::Mat PaintNormal(CPrng& prng, cv::Size size, const CPhotoLibrary& photos,
                    const CFontSet& fonts, std::string& source) {
    // The limits below are cumulative: kinds 48 to 99 are photographs, and 48 to 61 of them get a
    // caption.
    const int kind = prng.Below(100);
    // A third of the pictures were scanned or photographed off a screen, not saved directly.
    const auto painted = [&source, &prng](const char* what, cv::Mat image) {
        source = std::string("painted ") + what;
        if (prng.Percent(35)) AddGrain(image, prng, 2.0, 8.0);
        return image;
    };
    if (kind < 9) return painted("document", PaintDocument(prng, size, fonts));
    if (kind < 16) return painted("listing", PaintListing(prng, size, fonts));
    if (kind < 23) return painted("chart", PaintChart(prng, size, fonts));
    if (kind < 29) return painted("receipt", PaintReceipt(prng, size, fonts));
    if (kind < 33) return painted("desktop", PaintDesktop(prng, size, fonts));
    if (kind < 36) return painted("cartoon", PaintCartoon(prng, size));
    if (kind < 42) return PaintMeme(prng, size, photos, fonts, source);
    if (kind < 48) {
        cv::Mat card = PaintCard(prng, size, photos, fonts, source);
        // PaintCard may have named its source already; that name is kept.
        if (source.empty()) source = "painted card";
        return card;
    }
    cv::Mat photo = TakePhoto(prng, photos, size, &source);
    DevelopPhoto(photo, prng);
    // Captioned after developing, so that blur and grain leave the letters alone.
    if (kind < 62) AddCaption(photo, prng, fonts);
    return photo;
}
