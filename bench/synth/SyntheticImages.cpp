/*
 * Draws two kinds of test image from a seeded cv::RNG. The photo-like one is built up in floating
 * point, from a smooth colour field through blobs, shapes and noise, and becomes 8-bit only at the
 * end; the text-heavy one is drawn straight into 8-bit pixels, with shapes first and text over
 * them. The helpers pass one generator along by reference, so the number and order of draws are
 * part of the result: adding, dropping or moving one changes everything drawn after it.
 */
#include "bench/synth/SyntheticImages.h"

#include <algorithm>
#include <array>
#include <string>

#include <opencv2/imgproc.hpp>

namespace zv {
namespace {

// The integer uniform excludes its upper bound, so 0 and 256 give channel values from 0 to 255.
cv::Scalar RandomColor(cv::RNG& rng, int low, int high) {
    return cv::Scalar(rng.uniform(low, high), rng.uniform(low, high), rng.uniform(low, high));
}

// The point lies inside the image, at most at width - 1 and height - 1; what is drawn around it
// may reach past the edge and is clipped.
cv::Point RandomPoint(cv::RNG& rng, int width, int height) {
    return {rng.uniform(0, width), rng.uniform(0, height)};
}

// Smooth colour field: a coarse random grid enlarged with cubic interpolation.
cv::Mat ColourField(cv::RNG& rng, int width, int height) {
    // 4 to 7 rows by 5 to 8 columns, so on a 400 pixel wide image one cell covers 50 to 80 pixels
    // and the colours change slowly.
    cv::Mat coarse(4 + rng.uniform(0, 4), 5 + rng.uniform(0, 4), CV_32FC3);
    for (int r = 0; r < coarse.rows; ++r) {
        for (int c = 0; c < coarse.cols; ++c) {
            const cv::Scalar color = RandomColor(rng, 20, 235);
            coarse.at<cv::Vec3f>(r, c) = cv::Vec3f(color[0], color[1], color[2]);
        }
    }
    cv::Mat field;
    // Cubic interpolation can overshoot the values of the grid; the float image holds that until
    // the final conversion clips it.
    cv::resize(coarse, field, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return field;
}

// Blends soft coloured discs over the image through one blurred coverage mask.
void AddSoftBlobs(cv::RNG& rng, cv::Mat& image, int count, double blur) {
    const int width = image.cols, height = image.rows, side = std::min(width, height);
    cv::Mat paint(image.size(), CV_32FC3, cv::Scalar::all(0));
    cv::Mat cover(image.size(), CV_32FC1, cv::Scalar::all(0));
    for (int i = 0; i < count; ++i) {
        const cv::Point center = RandomPoint(rng, width, height);
        // With a shorter side of 300 the radius runs from 12 to just under 60; the floor of 2
        // matters for tiny images.
        const int radius = std::max(2, static_cast<int>(side * rng.uniform(0.04, 0.2)));
        const double alpha = rng.uniform(0.4, 0.9);
        // The colour goes in already multiplied by alpha, and the same disc is set to alpha in
        // cover. Where discs overlap, the later one replaces the earlier in both, so the two stay
        // matched.
        cv::circle(paint, center, radius, RandomColor(rng, 0, 256) * alpha, cv::FILLED);
        cv::circle(cover, center, radius, cv::Scalar::all(alpha), cv::FILLED);
    }
    cv::GaussianBlur(paint, paint, cv::Size(), blur);
    cv::GaussianBlur(cover, cover, cv::Size(), blur);
    cv::Mat cover3;
    // mul needs the same number of channels on both sides, so the mask is repeated for each
    // colour.
    cv::merge(std::array<cv::Mat, 3>{cover, cover, cover}.data(), 3, cover3);
    // Where coverage is 0.6, an image value of 100 under a disc of colour 200 becomes 100 * 0.4 +
    // 120 = 160.
    cv::Mat keep = cv::Scalar::all(1.0) - cover3;
    // paint holds colour times coverage, blurred alike: a soft-edged "over" blend.
    image = image.mul(keep) + paint;
}

// A few shapes with slightly softened outlines: the photograph's occasional strong edges.
void AddObjects(cv::RNG& rng, cv::Mat& image, int count) {
    const int width = image.cols, height = image.rows, side = std::min(width, height);
    cv::Mat layer = image.clone();
    for (int i = 0; i < count; ++i) {
        const cv::Point center = RandomPoint(rng, width, height);
        const cv::Size axes(static_cast<int>(side * rng.uniform(0.03, 0.15)),
                            static_cast<int>(side * rng.uniform(0.03, 0.15)));
        cv::ellipse(layer, center, axes, rng.uniform(0.0, 180.0), 0, 360, RandomColor(rng, 0, 256),
                    cv::FILLED, cv::LINE_AA);
    }
    // The blur covers the whole layer, not just the shapes; what lies below is already smooth, so
    // mainly the new outlines change.
    cv::GaussianBlur(layer, image, cv::Size(), 1.2);
}

// In blue, green, red order, so the first entry is red. OtherColor needs at least two different
// colours here, or its loop would not end.
const std::array<cv::Scalar, 9> kSaturated = {
    cv::Scalar(0, 0, 255),     cv::Scalar(0, 255, 255), cv::Scalar(255, 0, 0),
    cv::Scalar(0, 200, 0),     cv::Scalar(255, 0, 255), cv::Scalar(0, 140, 255),
    cv::Scalar(255, 255, 255), cv::Scalar(0, 0, 0),     cv::Scalar(255, 255, 0)};

const std::array<const char*, 24> kWords = {
    "SALE",  "FREE",    "OFFER", "CLICK", "NOW",   "WIN",        "CASH",   "BEST",
    "PRICE", "LIMITED", "DEAL",  "ONLY",  "TODAY", "STOCK",      "$19.99", "100%",
    "BONUS", "ORDER",   "SAVE",  "70%",   "CHEAP", "GUARANTEED", "HOT",    "SHIPPING"};

const std::array<int, 4> kFonts = {cv::FONT_HERSHEY_SIMPLEX, cv::FONT_HERSHEY_DUPLEX,
                                   cv::FONT_HERSHEY_TRIPLEX, cv::FONT_HERSHEY_COMPLEX};

// Draws again until the colour differs from avoid. Callers pass the background, so a shape stands
// out from it, though it may match another shape it covers.
cv::Scalar OtherColor(cv::RNG& rng, const cv::Scalar& avoid) {
    cv::Scalar color;
    do {
        color = kSaturated[rng.uniform(0, static_cast<int>(kSaturated.size()))];
    } while (color == avoid);
    return color;
}

std::string RandomPhrase(cv::RNG& rng) {
    std::string phrase;
    // The upper bound is excluded: one to four words.
    const int words = rng.uniform(1, 5);
    for (int i = 0; i < words; ++i) {
        if (i > 0) phrase += ' ';
        phrase += kWords[rng.uniform(0, static_cast<int>(kWords.size()))];
    }
    return phrase;
}

// Rows of text from top to bottom, each in its own font, size and colour.
void AddTextRows(cv::RNG& rng, cv::Mat& image, const cv::Scalar& background) {
    // Sizes are set for an image 400 pixels wide; at 800 the scale is 2, which doubles letters,
    // line thickness and gaps.
    const double scale = image.cols / 400.0;
    int y = static_cast<int>(10 * scale);
    while (y < image.rows) {
        const int font = kFonts[rng.uniform(0, static_cast<int>(kFonts.size()))];
        const double size = scale * rng.uniform(0.5, 1.4);
        const int thickness = std::max(1, static_cast<int>(scale * rng.uniform(1, 3)));
        int baseline = 0;
        // One sample word sets the height for the whole row, so all its phrases share a baseline.
        const cv::Size box = cv::getTextSize("SALE", font, size, thickness, &baseline);
        // putText takes the baseline as y, so y moves down by the text height before the row is
        // drawn. The + 1 keeps the range from being empty at small scales: at 0.04, 6 * scale
        // truncates to 0 and the gap is 0.
        y += box.height + baseline + rng.uniform(0, static_cast<int>(6 * scale) + 1);
        int x = rng.uniform(0, static_cast<int>(20 * scale) + 1);
        while (x < image.cols) {
            const std::string phrase = RandomPhrase(rng);
            const int line = rng.uniform(0, 3) == 0 ? cv::LINE_AA : cv::LINE_8;
            cv::putText(image, phrase, {x, y}, font, size, OtherColor(rng, background), thickness,
                        line);
            // The next phrase starts after this one's width plus 10 to 39 pixels at scale 1; the
            // last in a row may run over the right edge.
            x += cv::getTextSize(phrase, font, size, thickness, &baseline).width +
                 static_cast<int>(scale * rng.uniform(10, 40));
        }
    }
}

}  // namespace

cv::Mat MakePhotoLike(int width, int height, std::uint32_t seed) {
    // Unsigned arithmetic wraps, which spreads neighbouring seeds far apart: 1 gives 2654435762
    // and 2 gives 1013904227. Changing either constant changes every image.
    cv::RNG rng(seed * 2654435761u + 1u);
    cv::Mat image = ColourField(rng, width, height);
    // The blur follows the image size: a shorter side of 300 gives a sigma of 12.
    AddSoftBlobs(rng, image, 6 + rng.uniform(0, 6), std::min(width, height) / 25.0);
    // After the blobs, so their wide blending does not wash over these outlines.
    AddObjects(rng, image, 3 + rng.uniform(0, 5));
    cv::Mat noise(image.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4.0));
    image += noise;
    cv::Mat result;
    // Rounds and clips to 0..255, which takes care of values that noise or interpolation pushed
    // outside.
    image.convertTo(result, CV_8UC3);
    return result;
}

cv::Mat MakeTextHeavy(int width, int height, std::uint32_t seed) {
    // Other constants than in MakePhotoLike, so the same seed starts the two kinds from different
    // states.
    cv::RNG rng(seed * 2246822519u + 7u);
    const cv::Scalar background = kSaturated[rng.uniform(0, static_cast<int>(kSaturated.size()))];
    cv::Mat image(height, width, CV_8UC3, background);
    const int boxes = 2 + rng.uniform(0, 4);
    for (int i = 0; i < boxes; ++i) {
        const cv::Rect box(
            RandomPoint(rng, width, height),
            cv::Size(rng.uniform(width / 8, width / 2), rng.uniform(height / 10, height / 3)));
        cv::rectangle(image, box, OtherColor(rng, background), cv::FILLED);
        cv::rectangle(image, box, OtherColor(rng, background), rng.uniform(2, 6));
    }
    const int rules = 3 + rng.uniform(0, 5);
    for (int i = 0; i < rules; ++i) {
        cv::line(image, RandomPoint(rng, width, height), RandomPoint(rng, width, height),
                 OtherColor(rng, background), rng.uniform(1, 5));
    }
    // Text goes on last, so boxes and rules do not cover it.
    AddTextRows(rng, image, background);
    return image;
}

}  // namespace zv
