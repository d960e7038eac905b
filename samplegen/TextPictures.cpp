/*
 * Paints ordinary pictures with text: a document, a listing, a receipt, a meme and a card. They
 * draw on a QImage, either a filled canvas or a photograph, and end the painter before ToMat reads
 * the pixels. Running text goes through WriteLines, which uses the painter's current pen and font,
 * so both must be set beforehand. Text sizes derive from the picture's height, and the spacing
 * around the text derives mostly from the text size.
 */
#include "TextPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "Drawing.h"
#include "FontSet.h"
#include "ImageConvert.h"
#include "NormalText.h"
#include "Obfuscation.h"
#include "Pictures.h"
#include "Prng.h"

namespace {

// A new QImage has undefined pixels, so the fill is needed wherever nothing is painted later.
QImage Canvas(cv::Size size, const QColor& fill) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Lines of text down `box` at `pixelSize`, each clipped to the box.
void WriteLines(QPainter& painter, const QRect& box, const QStringList& lines, int pixelSize) {
    // save() and restore() keep the clip from reaching later drawing.
    painter.save();
    painter.setClipRect(box);
    // Sets the spacing only; the font's size must match it. At size 12 the step is 18, so a box
    // 100 high takes six lines and cuts the last after 10 pixels. Surplus lines are dropped, and
    // empty strings leave gaps.
    const int step = pixelSize * 3 / 2;
    for (int i = 0; i < lines.size() && i * step < box.height(); ++i)
        painter.drawText(QRect(box.left(), box.top() + i * step, box.width(), step),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    painter.restore();
}

// Paints only the title bar; the window's body stays as the canvas has it. The painter keeps the
// white pen and this font, so callers set their own afterwards.
void WindowFrame(QPainter& painter, const QRect& window, const QColor& bar, const QString& title,
                 const QFont& font) {
    const int height = std::max(14, font.pixelSize() * 3 / 2);
    painter.fillRect(window.left(), window.top(), window.width(), height, bar);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(window.left() + 8, window.top(), window.width() - 16, height),
                     Qt::AlignVCenter, title);
}

}  // namespace

cv::Mat PaintDocument(CPrng& prng, cv::Size size, const CFontSet& fonts) {
    QImage image = Canvas(size, QColor(prng.Between(150, 210), prng.Between(150, 210), 215));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = size.width, h = size.height;
    // A height of 600 divided by 30 gives 20, which is cut to 18.
    const int text = std::clamp(h / prng.Between(28, 45), 9, 18);
    const QFont ui = fonts.Pick(prng, text, false);
    WindowFrame(painter, QRect(0, 0, w, h), QColor::fromHsv(prng.Below(360), 80, 120),
                "Letter.odt", ui);
    const QRect page(w / 10, text * 3, w * 8 / 10, h - text * 3);
    painter.fillRect(page, Qt::white);
    painter.setPen(QColor(20, 20, 20));
    QFont body = fonts.Pick(prng, text, false);
    // Must be set before the wrapping below, which measures words with the painter's font.
    painter.setFont(body);
    QStringList lines;
    QString line;
    for (int s = 0; s < 40; ++s) {  // sentences wrapped to the page's width by hand
        for (const QString& word : ProseSentence(prng).split(' ')) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            // The limit equals the width of the text box passed to WriteLines, one text size in
            // from both sides. The word that would cross it starts the next line.
            if (painter.fontMetrics().horizontalAdvance(longer) > page.width() - 2 * text) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Ends a paragraph: the unfinished line and an empty one are added before the comma lets
        // clear() run. Otherwise the next sentence continues on the same line.
        if (prng.Percent(20)) lines << line << QString(), line.clear();
    }
    QFont heading = body;
    heading.setBold(true);
    // At text size 12 the heading is 18 high and starts 6 below the page's top, while the body
    // starts at 36, clear of it.
    heading.setPixelSize(text * 3 / 2);
    painter.setFont(heading);
    painter.drawText(page.adjusted(text, text / 2, -text, 0), Qt::AlignTop, "Minutes of the meeting");
    // Back to the font that the lines were wrapped for.
    painter.setFont(body);
    WriteLines(painter, page.adjusted(text, text * 3, -text, -text), lines, text);
    painter.end();
    return ToMat(image);
}

cv::Mat PaintListing(CPrng& prng, cv::Size size, const CFontSet& fonts) {
    // Decides canvas, title and ink together, so that light text goes with the dark window and
    // dark text with the light one.
    const bool dark = prng.Percent(60);
    QImage image = Canvas(size, dark ? QColor(30, 30, 36) : QColor(250, 250, 245));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int text = std::clamp(size.height / prng.Between(22, 40), 9, 16);
    WindowFrame(painter, QRect(0, 0, size.width, size.height), QColor(70, 70, 80),
                dark ? "Terminal" : "main.cpp - Editor", fonts.Pick(prng, text, false));
    // Comes after WindowFrame, which leaves its own font in the painter.
    painter.setFont(fonts.PickMono(prng, text));
    QStringList lines;
    // More than a usual window holds: at size 16 they reach 1440 pixels down, and WriteLines stops
    // at the box. Long lines are clipped, not wrapped.
    for (int i = 0; i < 60; ++i) lines << CodeLine(prng);
    painter.setPen(dark ? QColor(200, 230, 200) : QColor(30, 30, 90));
    WriteLines(painter, QRect(text, text * 2, size.width - 2 * text, size.height - text * 3),
               lines, text);
    painter.end();
    return ToMat(image);
}

cv::Mat PaintReceipt(CPrng& prng, cv::Size size, const CFontSet& fonts) {
    const int shade = prng.Between(120, 200);
    QImage image = Canvas(size, QColor(shade, shade, shade - 10));  // the scanner's lid
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QStringList lines = ReceiptLines(prng);
    // A line takes one and a half text sizes, so counting two per line and four more leaves room
    // around the paper. With 18 lines and height 800 the size is 20 and the paper 30 * 20 = 600
    // high.
    const int text = std::clamp(size.height / (static_cast<int>(lines.size()) * 2 + 4), 8, 22);
    QFont font = fonts.PickMono(prng, text);
    painter.setFont(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, painter.fontMetrics().horizontalAdvance(line));
    // The text box below takes one and a half text sizes off this width, so the widest line still
    // fits unless the picture's width caps the paper.
    const int paperWidth = std::min(size.width - 10, widest + 2 * text);
    const int paperHeight = std::min(size.height - 10, text * 3 / 2 * (int(lines.size()) + 2));
    // With the origin in the middle the paper turns about its own centre, which is why its
    // rectangle starts at negative coordinates.
    painter.translate(size.width / 2.0, size.height / 2.0);
    painter.rotate(prng.Real(-5.0, 5.0));
    const QRect paper(-paperWidth / 2, -paperHeight / 2, paperWidth, paperHeight);
    painter.fillRect(paper, QColor(252, 250, 240));
    painter.setPen(QColor(60, 60, 70));
    WriteLines(painter, paper.adjusted(text, text / 2, -text / 2, 0), lines, text);
    painter.end();
    cv::Mat scan = ToMat(image);
    // Added to the finished scan, so the grain covers the lid as well as the paper.
    AddGrain(scan, prng);
    return scan;
}

cv::Mat PaintMeme(CPrng& prng, cv::Size size, const CPhotoLibrary& photos, const CFontSet& fonts,
                  std::string& source) {
    QImage image = ToQImage(TakePhoto(prng, photos, size, &source));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QStringList lines = MemeLines(prng);
    const int band = size.height / 5;
    // Uses the first two lines, so MemeLines has to supply at least two. At height 500 the bands
    // are 100 high, from 4 to 104 and from 396 to 496.
    for (int i = 0; i < 2; ++i) {
        QFont font = fonts.Pick(prng, band, true);
        font.setPixelSize(FittingSize(font, lines[i], size.width * 9 / 10, band * 8 / 10));
        painter.setFont(font);
        const QRect box(0, i == 0 ? 4 : size.height - band - 4, size.width, band);
        DrawTextLine(painter, box, lines[i], Qt::white, Qt::AlignHCenter, 2);
    }
    painter.end();
    return ToMat(image);
}

cv::Mat PaintCard(CPrng& prng, cv::Size size, const CPhotoLibrary& photos, const CFontSet& fonts,
                  std::string& source) {
    QImage image = Canvas(size, QColor::fromHsv(prng.Below(360), prng.Between(20, 90), 245));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = size.width, h = size.height, margin = std::min(w, h) / 12;
    // The picture ends at six tenths of the height. At 600 by 480 the margin is 40 and the picture
    // runs from y = 40 to 288.
    const QRect picture(margin, margin, w - 2 * margin, h * 6 / 10 - margin);
    // The percentage is drawn before the size is tested, so a small picture uses up the same draw.
    // Without a photograph `source` stays as it was.
    if (prng.Percent(70) && picture.width() > 16 && picture.height() > 16) {
        painter.drawImage(picture.topLeft(),
                          ToQImage(TakePhoto(prng, photos, {picture.width(), picture.height()},
                                             &source)));
    } else {
        QLinearGradient soft(picture.topLeft(), picture.bottomRight());
        soft.setColorAt(0, QColor::fromHsv(prng.Below(360), 60, 250));
        soft.setColorAt(1, QColor::fromHsv(prng.Below(360), 120, 200));
        painter.fillRect(picture, soft);
    }
    painter.setPen(QPen(QColor::fromHsv(prng.Below(360), 150, 150), std::max(2, margin / 4)));
    painter.setBrush(Qt::NoBrush);
    // Runs along the middle of the margin, clear of the picture and the greeting.
    painter.drawRect(QRect(margin / 2, margin / 2, w - margin, h - margin));
    const QString greeting = Greeting(prng);
    QFont font = fonts.Pick(prng, h / 6, prng.Percent(50));
    font.setItalic(prng.Percent(60));
    // At 600 by 480 the box runs from y = 308 to 440, one margin above the bottom edge.
    const QRect box(margin, h * 6 / 10 + margin / 2, w - 2 * margin, h * 4 / 10 - margin * 3 / 2);
    // Measured after the slant is set. It replaces the size asked of Pick, so the greeting keeps
    // to the box's width and six tenths of its height.
    font.setPixelSize(FittingSize(font, greeting, box.width(), box.height() * 6 / 10));
    painter.setFont(font);
    DrawTextLine(painter, box, greeting, QColor::fromHsv(prng.Below(360), 200, 140),
                 Qt::AlignHCenter, prng.Between(0, 1));
    painter.end();
    return ToMat(image);
}
