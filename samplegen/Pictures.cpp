#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "PhotoLibrary.h"
#include "Prng.h"

namespace {

// Builds a closed shape whose top edge is a sine wave around `base` and whose other corners are
// the bottom corners of the picture, so filling it covers the ground below the wave. The period is
// 0.6 to 2 widths, which shows between half a wave and about one and two thirds. At a height of
// 300 the edge swings 12 to 36 pixels to either side of `base`.
QPainterPath HillPath(CPrng& prng, int width, int height, int base) {
    QPainterPath path(QPointF(0, height));
    const double phase = prng.Real(0, 6.283), period = prng.Real(0.6, 2.0) * width;
    const double amplitude = prng.Real(0.04, 0.12) * height;
    for (int x = 0; x <= width; x += 4)
        path.lineTo(x, base + amplitude * std::sin(x / period * 6.283 + phase));
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

}  // namespace

cv::Mat TakePhoto(CPrng& prng, const CPhotoLibrary& photos, cv::Size size, std::string* source) {
    // Crop needs at least one photo: for an empty library Below(0) returns 0, which would index an
    // empty list.
    if (!photos.Empty()) {
        cv::Mat crop = photos.Crop(prng, size, source);
        // Crop also returns an empty matrix when the photo drawn cannot be decoded. It has not
        // written `source` by then, and the landscape takes the photo's place.
        if (!crop.empty()) return crop;
    }
    if (source != nullptr) *source = "painted landscape";
    return PaintLandscape(prng, size);
}

cv::Mat PaintLandscape(CPrng& prng, cv::Size size) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height);
    sky.setColorAt(
        0, QColor::fromHsv(prng.Between(195, 225), prng.Between(90, 200), prng.Between(170, 250)));
    sky.setColorAt(
        1, QColor::fromHsv(prng.Between(20, 60), prng.Between(10, 80), prng.Between(200, 255)));
    painter.fillRect(image.rect(), sky);
    const int layers = prng.Between(2, 4);
    for (int i = 0; i < layers; ++i) {
        // The ranges of the layers do not overlap: at a height of 400 the first base lies at 160
        // to 196 and the second at 220 to 256. Each later hill thus sits lower and is painted over
        // the one behind it, usually darker as well.
        const int base = size.height * (40 + i * 15 + prng.Below(10)) / 100;
        const QColor ground = QColor::fromHsv(prng.Between(60, 130), prng.Between(60, 200),
                                              std::max(30, 180 - i * 40 + prng.Below(30)));
        painter.fillPath(HillPath(prng, size.width, size.height, base), ground);
    }
    painter.end();
    cv::Mat result = ToMat(image);
    // The empty size lets OpenCV derive the kernel from the sigma. The blur must come before the
    // noise, which it would otherwise smooth away.
    cv::GaussianBlur(result, result, cv::Size(), prng.Real(1.0, 3.0));
    // Signed 16-bit values keep the negative half of the noise and sums above 255. The conversion
    // back to 8 bits clamps, so 250 + 12 becomes 255 and does not wrap around.
    cv::Mat noise(result.size(), CV_16SC3);
    cv::RNG(prng.Next()).fill(noise, cv::RNG::NORMAL, 0, 6);  // OpenCV's own generator is portable
    cv::Mat wide;
    result.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(result, CV_8UC3);
    return result;
}

cv::Mat PaintChart(CPrng& prng, cv::Size size, const CFontSet& fonts) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    image.fill(prng.Percent(70) ? QColor(255, 255, 255) : RandomColour(prng, 225, 255));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width, h = size.height;
    // In a picture of 400 x 300 the plot starts at (50, 50) and measures 300 x 200, which leaves
    // the left margin for the scale and the top band for the title.
    const QRect plot(w / 8, h / 6, w * 3 / 4, h * 2 / 3);
    const int bars = prng.Between(3, 9);
    const QFont font = fonts.Pick(prng, std::max(9, h / 22), false);
    painter.setFont(font);
    if (prng.Percent(35)) {  // pie
        const int side = std::min(plot.width(), plot.height());
        const QRect pie(plot.center().x() - side / 2, plot.center().y() - side / 2, side, side);
        int start = 0;
        for (int i = 0; i < bars; ++i) {
            // Angles are in sixteenths of a degree, so 5760 is the full circle. Each slice takes
            // 15 to 50 percent of what is left and the last takes the rest, which closes the
            // circle: with three slices and draws of 50 and 20 the spans are 2880, 576 and 2304.
            const int span =
                i == bars - 1 ? 5760 - start : (5760 - start) * prng.Between(15, 50) / 100;
            // Steps of 47 with a jitter below 30 keep the hues of successive slices at least 18
            // degrees apart.
            painter.setBrush(QColor::fromHsv((i * 47 + prng.Below(30)) % 360, 140, 220));
            painter.setPen(QPen(Qt::white, 1));
            painter.drawPie(pie, start, span);
            start += span;
        }
    } else {
        painter.setPen(QPen(QColor(80, 80, 80), 1));
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        for (int g = 1; g <= 4; ++g) {
            // The labels are percentages of the plot's height, the same scale that the bar values
            // use: with a height of 200, the line marked 20 lies 40 pixels above the bottom.
            const int y = plot.bottom() - plot.height() * g / 5;
            painter.setPen(QPen(QColor(210, 210, 210), 1, Qt::DashLine));
            painter.drawLine(plot.left(), y, plot.right(), y);
            painter.setPen(QColor(60, 60, 60));
            painter.drawText(QRect(0, y - 10, plot.left() - 4, 20),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(g * 20));
        }
        const int step = plot.width() / bars;
        const QColor colour = QColor::fromHsv(prng.Below(360), 150, 200);
        QPainterPath line;
        for (int i = 0; i < bars; ++i) {
            const int value = plot.height() * prng.Between(10, 95) / 100;
            // The first bar is always drawn, so the chart has at least one. Percent stands first
            // so that it takes its draw for that bar too.
            if (prng.Percent(60) || i == 0) {
                painter.fillRect(plot.left() + i * step + step / 5, plot.bottom() - value,
                                 step * 3 / 5, value, colour);
            }
            const QPointF point(plot.left() + i * step + step / 2.0, plot.bottom() - value);
            // A path that began with lineTo would start at the picture's origin. Points are added
            // for values without a bar as well.
            i == 0 ? line.moveTo(point) : line.lineTo(point);
            painter.setPen(QColor(60, 60, 60));
            painter.drawText(QRect(plot.left() + i * step, plot.bottom() + 2, step, 20),
                             Qt::AlignHCenter, QString("Q%1").arg(i % 4 + 1));
        }
        // The line is painted after the loop so that no later bar covers it.
        painter.setPen(QPen(colour.darker(150), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    painter.setPen(QColor(30, 30, 30));
    painter.setFont(fonts.Pick(prng, std::max(10, h / 14), true));
    static const std::array<const char*, 6> kTitles = {"Rainfall by month", "Sales per quarter",
                                                       "Visitors",          "Test results",
                                                       "Energy use",        "Survey answers"};
    painter.drawText(QRect(0, 0, w, plot.top()), Qt::AlignCenter, prng.Pick(kTitles));
    painter.end();
    return ToMat(image);
}

cv::Mat PaintDesktop(CPrng& prng, cv::Size size, const CFontSet& fonts) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    const int w = size.width, h = size.height;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wallpaper(0, 0, w, h);
    wallpaper.setColorAt(
        0, QColor::fromHsv(prng.Below(360), prng.Between(40, 160), prng.Between(90, 200)));
    wallpaper.setColorAt(
        1, QColor::fromHsv(prng.Below(360), prng.Between(40, 160), prng.Between(40, 140)));
    painter.fillRect(image.rect(), wallpaper);
    const int iconSide = std::max(16, h / 12);
    painter.setFont(fonts.Pick(prng, std::max(8, iconSide / 3), false));
    static const std::array<const char*, 6> kIcons = {"Home",  "Trash",    "Documents",
                                                      "Music", "Pictures", "Notes"};
    for (int i = 0; i < 4; ++i) {  // desktop icons down the left side
        // Icons are two sides apart, and the gap holds the label: at a height of 600 the side is
        // 50 and the icons start at 10, 110, 210 and 310.
        const int y = 10 + i * iconSide * 2;
        painter.setBrush(QColor::fromHsv(prng.Below(360), 120, 230));
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.drawRoundedRect(10, y, iconSide, iconSide, 4, 4);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, y + iconSide, iconSide + 20, iconSide / 2 + 6), Qt::AlignHCenter,
                         prng.Pick(kIcons));
    }
    // The offsets keep the window inside the picture. At 800 x 600 it ends before x = 720 and y =
    // 495, clear of the task bar at 570.
    const QRect window(w / 5 + prng.Below(w / 10), h / 8 + prng.Below(h / 10), w * 3 / 5,
                       h * 3 / 5);
    // The shadow goes first; the window then covers all but a strip of 4 pixels at the right and
    // bottom.
    painter.fillRect(window.translated(4, 4), QColor(0, 0, 0, 70));
    painter.fillRect(window, QColor(245, 245, 245));
    const int bar = std::max(12, h / 20);
    painter.fillRect(window.left(), window.top(), window.width(), bar,
                     QColor::fromHsv(prng.Below(360), 90, 160));
    painter.setPen(Qt::white);
    painter.drawText(QRect(window.left() + 6, window.top(), window.width(), bar), Qt::AlignVCenter,
                     "Files");
    for (int r = 0; r < 3; ++r) {  // a grid of file icons in the window
        for (int c = 0; c < 4; ++c) {
            const int x = window.left() + 10 + c * window.width() / 4,
                      y = window.top() + bar + 8 + r * window.height() / 4;
            // Twelve icons at 30 degrees each go once round the colour circle, so no hue repeats.
            painter.setBrush(QColor::fromHsv((r * 4 + c) * 30 % 360, 100, 230));
            painter.setPen(QPen(QColor(90, 90, 90), 1));
            painter.drawRect(x, y, iconSide * 2 / 3, iconSide * 3 / 4);
        }
    }
    painter.fillRect(0, h - bar, w, bar, QColor(30, 30, 30, 220));  // task bar
    painter.end();
    return ToMat(image);
}

cv::Mat PaintCartoon(CPrng& prng, cv::Size size) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    const int w = size.width, h = size.height;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    image.fill(QColor::fromHsv(prng.Between(190, 215), prng.Between(60, 150), 240));
    // This pen stays set for every shape below, which gives them all the same dark outline.
    const QPen outline(QColor(20, 20, 20), std::max(2, w / 150));
    painter.setPen(outline);
    painter.setBrush(QColor(255, 215, 0));
    const int sun = h / 8;
    painter.drawEllipse(QPoint(w * prng.Between(10, 90) / 100, h / 6), sun, sun);
    for (int i = 0; i < prng.Between(1, 3); ++i) {  // clouds
        painter.setBrush(Qt::white);
        const int cx = prng.Below(w), cy = prng.Between(h / 10, h / 3), r = h / 14;
        // Three circles one radius apart overlap into a cloud, the middle one raised by half a
        // radius.
        for (int k = 0; k < 3; ++k)
            painter.drawEllipse(QPoint(cx + k * r, cy - (k == 1) * r / 2), r, r);
    }
    painter.setBrush(QColor::fromHsv(prng.Between(80, 130), 170, 190));
    // The hill's edge stays within 12 percent of the height around 60 percent, so between 48 and
    // 72. The house below reaches down to 75 percent and therefore always stands on the ground.
    painter.drawPath(HillPath(prng, w, h, h * 6 / 10));
    // a house or a smiling figure
    const int x = w * prng.Between(20, 60) / 100, y = h * 5 / 10, side = h / 4;
    if (prng.Percent(50)) {
        painter.setBrush(QColor::fromHsv(prng.Below(360), 120, 230));
        painter.drawRect(x, y, side, side);
        painter.setBrush(QColor(180, 40, 30));
        // The roof overhangs the walls by a sixth of the side, and its tip is half a side above
        // them.
        painter.drawPolygon(QPolygon({QPoint(x - side / 6, y), QPoint(x + side / 2, y - side / 2),
                                      QPoint(x + side + side / 6, y)}));
        painter.setBrush(QColor(120, 70, 20));
        painter.drawRect(x + side / 3, y + side / 2, side / 3, side / 2);
    } else {
        painter.setBrush(QColor(255, 220, 180));
        painter.drawEllipse(QPoint(x, y), side / 2, side / 2);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPoint(x - side / 6, y - side / 8), side / 16, side / 16);
        painter.drawEllipse(QPoint(x + side / 6, y - side / 8), side / 16, side / 16);
        painter.setBrush(Qt::NoBrush);
        // Angles run counter-clockwise from three o'clock in sixteenths of a degree; 200 to 340
        // degrees passes through the bottom at 270, which makes a smile.
        painter.drawArc(QRect(x - side / 4, y - side / 8, side / 2, side / 3), 200 * 16, 140 * 16);
    }
    painter.end();
    return ToMat(image);
}
