/*
 * Makes the pictures that the text recognition tests read and writes them to disk. The drawing
 * functions share no state: each builds its image in memory from its arguments and fixed
 * constants. WriteImage then turns such a matrix into a file and hands back the path, ready to
 * pass on to the code under test.
 */
#include "TextImages.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "samplegen/Drawing.h"
#include "samplegen/FontSet.h"
#include "samplegen/ImageConvert.h"
#include "samplegen/SampleGenerator.h"

cv::Mat DrawTextImage(const std::vector<std::string>& lines, int pixelSize, cv::Size size) {
    EnsureGuiApplication();
    const CFontSet fonts;
    // Qt quietly substitutes another family for a missing one, which would change the letters
    // drawn, so a missing font stops here.
    if (!fonts.Families().contains("DejaVu Sans"))
        throw std::runtime_error("fonts-dejavu-core is not installed");
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    QImage canvas(size.width, size.height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const int lineHeight = pixelSize * 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With pixelSize 28 the boxes start at y = 28, 84 and 140, each 56 high, so three lines
        // need a canvas at least 196 high.
        const QRect box(pixelSize, pixelSize + static_cast<int>(i) * lineHeight,
                        size.width - 2 * pixelSize, lineHeight);
        DrawTextLine(painter, box, QString::fromStdString(lines[i]), Qt::black, Qt::AlignLeft, 0);
    }
    // The painter must let go of the canvas before its pixels are read.
    painter.end();
    return ToMat(canvas);
}

cv::Mat DrawPlainImage(cv::Size size) {
    cv::Mat image(size, CV_8UC3);
    // Multiplying before dividing keeps the integer ramps smooth: 120 to at most 219 across, 90 to
    // at most 169 down, both within a byte.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(120 + 100 * x / size.width),
                                                  static_cast<uchar>(90 + 80 * y / size.height),
                                                  70);
    cv::circle(image, {size.width / 3, size.height / 2}, size.height / 4, {40, 160, 60}, -1);
    cv::circle(image, {2 * size.width / 3, size.height / 3}, size.height / 6, {200, 200, 230}, -1);
    cv::GaussianBlur(image, image, {0, 0}, 9);
    return image;
}

cv::Mat DrawNoisyTextPage() {
    cv::Mat page(2400, 3200, CV_8UC1, cv::Scalar(255));
    // The fixed seed gives the same letters and noise on each run.
    cv::RNG rng(7);
    for (int y = 40; y < page.rows; y += 44) {
        std::string line;
        for (int k = 0; k < 120; ++k)
            line += static_cast<char>(k % 6 == 5 ? ' ' : 'a' + rng.uniform(0, 26));
        cv::putText(page, line, {10, y}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(0), 3);
    }
    cv::Mat noise(page.size(), CV_8UC1);
    rng.fill(noise, cv::RNG::NORMAL, 0, 40);
    page += noise;
    cv::Mat bgr;
    cv::cvtColor(page, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

std::string WriteImage(const std::filesystem::path& file, const cv::Mat& image) {
    if (!cv::imwrite(file.string(), image)) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}
