/*
 * Boils a picture down to a small print, compares prints and turns them into hexadecimal text and
 * back. MakeImagePrint picks the frame and takes its centre; shape, spread and detail come from
 * the grey centre, the tints from the coloured one, and the aspect from the frame before the
 * centre is cut. The comparisons work on prints alone and leave the shape distance, their longest
 * loop, to the end. When text is read back, PrintFromHex must run before CheckFromHex, because it
 * replaces the whole print.
 */
#include "features/ImagePrint.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// The central 90 %: a crop of up to 5 % at an edge then cuts little of what the print sees.
cv::Mat Centre(const cv::Mat& image) {
    // A width of 1000 loses 50 columns on each side; below 20 pixels the division gives 0 and
    // nothing is cut.
    const int dx = image.cols / 20, dy = image.rows / 20;
    return image(cv::Rect(dx, dy, image.cols - 2 * dx, image.rows - 2 * dy));
}

std::int8_t ToByte(double value) {
    return static_cast<std::int8_t>(std::clamp(std::lround(value), -127L, 127L));
}

cv::Mat ToBgr(const cv::Mat& image) {
    if (image.channels() == 3) return image;
    cv::Mat bgr;
    cv::cvtColor(image, bgr, image.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_GRAY2BGR);
    return bgr;
}

// The grey picture shrunk to rows x cols, each value the mean of the area it covers, as
// cv::resize with INTER_AREA gives it; from the picture's integral image `sum`, which costs a
// quarter of what resize's own area path does on a large picture. A picture smaller than the
// grid in either way is resized as before.
cv::Mat Shrunk(const cv::Mat& grey, const cv::Mat& sum, int rows, int cols) {
    cv::Mat out;
    if (grey.rows < rows || grey.cols < cols) {
        cv::resize(grey, out, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
        return out;
    }
    // The sum over [0, y) x [0, x) at fractional corners: a pixel cut by the corner counts by
    // the share of it inside, so the sum is bilinear between the integral's points.
    auto at = [&](double y, double x) {
        // The integral has one row and column more than the picture. At the far edge y equals
        // grey.rows, so r stops at grey.rows - 1 with fy = 1, which reads the last line without
        // stepping past it.
        const int r = std::min(static_cast<int>(y), sum.rows - 2);
        const int c = std::min(static_cast<int>(x), sum.cols - 2);
        const double fy = y - r, fx = x - c;
        return (sum.at<double>(r, c) * (1 - fx) + sum.at<double>(r, c + 1) * fx) * (1 - fy) +
               (sum.at<double>(r + 1, c) * (1 - fx) + sum.at<double>(r + 1, c + 1) * fx) * fy;
    };
    const double h = static_cast<double>(grey.rows) / rows, w = static_cast<double>(grey.cols) / cols;
    out.create(rows, cols, CV_8U);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // With 100 rows shrunk to 6, h is 16.67: the first cell takes rows 0 to 15 whole and
            // two thirds of row 16, the next cell the rest of it.
            const double y0 = i * h, y1 = (i + 1) * h, x0 = j * w, x1 = (j + 1) * w;
            out.at<std::uint8_t>(i, j) = cv::saturate_cast<std::uint8_t>(
                (at(y1, x1) - at(y0, x1) - at(y1, x0) + at(y0, x0)) / (h * w));
        }
    return out;
}

// Fine detail survives re-encoding, light noise and rescaling at this size, and a gradient has
// little of it whatever its shape.
std::uint8_t Detail(const cv::Mat& grey, const cv::Mat& sum) {
    cv::Mat edges;
    const cv::Mat thumb = Shrunk(grey, sum, 96, 96);
    // Signed 16-bit output, since a Laplacian goes below 0 and beyond 255.
    cv::Laplacian(thumb, edges, CV_16S);
    // A mean of 10.3 levels is stored as 41; means from 63.75 levels up all end at 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(4.0 * cv::mean(cv::abs(edges))[0]), 0L, 255L));
}

std::int8_t Aspect(const cv::Mat& image) {
    // Twice as wide as high gives 32, twice as high as wide -32, and a square 0.
    return ToByte(32.0 * std::log2(static_cast<double>(image.cols) / image.rows));
}

bool TintsJoin(const ImagePrint& a, const ImagePrint& b) {
    for (std::size_t i = 0; i < a.tint.size(); ++i)
        if (std::abs(a.tint[i] - b.tint[i]) > kMaxTintLevels) return false;
    return true;
}

// The tints less the cast common to the four quarters, channel by channel.
bool TintsJoinUnderCast(const ImagePrint& a, const ImagePrint& b) {
    for (std::size_t c = 0; c < 2; ++c) {
        int d[4], sum = 0;
        // Quarter differences of 20, 22, 18 and 20 sum to 80, a cast of 20 levels; the second
        // quarter then deviates by 4 * 22 - 80 = 8, or 2 levels. TintsJoin would refuse these.
        // Keeping everything fourfold avoids rounding the mean.
        for (std::size_t q = 0; q < 4; ++q) sum += d[q] = a.tint[2 * q + c] - b.tint[2 * q + c];
        if (std::abs(sum) > 4 * kMaxCastLevels) return false;
        for (const int one : d)
            if (std::abs(4 * one - sum) > 4 * kMaxTintLevels) return false;
    }
    return true;
}

bool SpreadsJoin(const ImagePrint& a, const ImagePrint& b) {
    // The floor applies to both sides: spreads of 3 and 10 compare as 8 and 10 and join, since 10
    // is at most 12.
    const double lo = std::max<double>(std::min(a.spread, b.spread), kMinSpread);
    const double hi = std::max<double>(std::max(a.spread, b.spread), kMinSpread);
    return hi <= lo * kMaxSpreadRatio;
}

bool ShapesJoin(const ImagePrint& a, const ImagePrint& b, double rms = kMaxShapeRms) {
    // ShapeDistance is a sum of squares over 36 cells in scaled units, so the limit is brought to
    // the same form instead of taking a root: 0.7 gives (0.7 * 32)^2 * 36 = 18063.36, and 0.6
    // gives 13271.04.
    const double limit = rms * kShapeScale * rms * kShapeScale * ImagePrint::kSide * ImagePrint::kSide;
    return ShapeDistance(a, b) <= limit;
}

bool Differs(const cv::Mat& line, const cv::Mat& edge) {
    cv::Mat difference;
    cv::absdiff(line, edge, difference);
    // A line of 150 pixels may differ in 2 of them, one of 1000 in 10; one more and it no longer
    // counts as margin.
    return cv::countNonZero(difference > kMarginLevels) >
           std::max(kMarginSpecks, kMarginSpeckShare * static_cast<double>(difference.total()));
}

// How many lines next to an edge repeat the edge's own line, at most `most`.
int Margin(const cv::Mat& grey, bool bRows, bool bFromEnd, int most) {
    const int count = bRows ? grey.rows : grey.cols;
    auto line = [&](int i) {
        const int at = bFromEnd ? count - 1 - i : i;
        return bRows ? grey.row(at) : grey.col(at);
    };
    // Each line is compared with the outermost one, not with its neighbour, so a slow gradient
    // ends the margin once it has drifted too far from the edge.
    const cv::Mat edge = line(0);
    int margin = 0;
    while (margin < most && !Differs(line(margin + 1), edge)) ++margin;
    return margin;
}

}  // namespace

cv::Rect ContentOf(const cv::Mat& image) {
    cv::Mat grey = image;
    if (image.channels() > 1)
        cv::cvtColor(image, grey, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    // Truncation gives sides under 7 pixels no margin at all. With at most 15 % taken from each
    // end, the content rectangle of a non-empty picture cannot become empty.
    const int mostY = static_cast<int>(grey.rows * kMaxMarginShare);
    const int mostX = static_cast<int>(grey.cols * kMaxMarginShare);
    const int top = Margin(grey, true, false, mostY), bottom = Margin(grey, true, true, mostY);
    const int left = Margin(grey, false, false, mostX), right = Margin(grey, false, true, mostX);
    return {left, top, grey.cols - left - right, grey.rows - top - bottom};
}

std::optional<ImagePrint> MakeImagePrint(const cv::Mat& image, PrintFrame frame) {
    if (image.empty() || image.depth() != CV_8U) return std::nullopt;
    const cv::Mat framed = frame == PrintFrame::kContent ? image(ContentOf(image)) : image;
    const cv::Mat centre = Centre(ToBgr(framed));
    // A side of 1 would halve to 0 below and leave the quarters without pixels.
    if (centre.cols < 2 || centre.rows < 2) return std::nullopt;
    ImagePrint print;
    cv::Mat grey, cells;
    cv::cvtColor(centre, grey, cv::COLOR_BGR2GRAY);
    cv::Mat sum;
    cv::integral(grey, sum, CV_64F);
    Shrunk(grey, sum, ImagePrint::kSide, ImagePrint::kSide).convertTo(cells, CV_64F);
    cv::Scalar mean, spread;
    cv::meanStdDev(cells, mean, spread);
    // With a spread of 20, a cell 10 levels above the mean becomes 16. The floor keeps faint noise
    // in a flat picture from being blown up into a shape.
    const double scale = kShapeScale / std::max(spread[0], kMinSpread);
    // Stored without the floor, because IsKnownCopy must still tell spreads below kMinKnownSpread;
    // SpreadsJoin applies the floor itself.
    print.spread = static_cast<std::uint8_t>(std::clamp(std::lround(spread[0]), 0L, 255L));
    for (int i = 0; i < ImagePrint::kSide * ImagePrint::kSide; ++i)
        print.shape[static_cast<std::size_t>(i)] =
            ToByte((cells.at<double>(i / ImagePrint::kSide, i % ImagePrint::kSide) - mean[0]) *
                   scale);
    for (int q = 0; q < 4; ++q) {
        // With an odd side the last column or row falls in no quarter.
        const int w = centre.cols / 2, h = centre.rows / 2;
        const cv::Scalar m = cv::mean(centre(cv::Rect((q % 2) * w, (q / 2) * h, w, h)));
        // A plain mean, not the weighted grey used above. Channel means of blue 100, green 110 and
        // red 150 give 120, so red is stored as 30 and blue as -20; green needs no byte, as the
        // three differences sum to 0.
        const double y = (m[0] + m[1] + m[2]) / 3.0;
        print.tint[static_cast<std::size_t>(2 * q)] = ToByte(m[2] - y);
        print.tint[static_cast<std::size_t>(2 * q + 1)] = ToByte(m[0] - y);
    }
    print.detail = Detail(grey, sum);
    print.aspect = Aspect(framed);
    print.bChecked = true;
    return print;
}

bool IsNearDuplicate(const ImagePrint& a, const ImagePrint& b) {
    // The tint first: it turns most distinct pictures away at the cost of eight subtractions.
    return TintsJoin(a, b) && SpreadsJoin(a, b) && ShapesJoin(a, b);
}

bool IsKnownCopy(const ImagePrint& known, const ImagePrint& print) {
    // An unchecked print has detail and aspect at their default 0, which the tests below would
    // take for measurements.
    if (!known.bChecked || !print.bChecked) return IsNearDuplicate(known, print);
    if (print.spread < kMinKnownSpread || known.spread < kMinKnownSpread) return false;
    // The limit is 21.7: 16:9 (27) and 4:3 (13) pass, 16:9 and a square (0) do not.
    if (std::abs(known.aspect - print.aspect) > 32.0 * std::log2(kMaxAspectRatio)) return false;
    // Dividing by 4 turns the stored quarter levels back into levels. Details of 10 and 24 become
    // 4 (raised from 2.5) and 6, which pass, as 6 is at most 6.4.
    const double lo = std::max(std::min(known.detail, print.detail) / 4.0, kMinDetail);
    const double hi = std::max(std::max(known.detail, print.detail) / 4.0, kMinDetail);
    if (hi > lo * kMaxDetailRatio) return false;
    return TintsJoinUnderCast(known, print) && SpreadsJoin(known, print) &&
           ShapesJoin(known, print, kMaxKnownShapeRms);
}

int ShapeDistance(const ImagePrint& a, const ImagePrint& b) {
    int sum = 0;
    for (std::size_t i = 0; i < a.shape.size(); ++i) {
        // The bytes widen to int before the subtraction, and 36 squares of at most 255 stay far
        // below the int limit.
        const int d = a.shape[i] - b.shape[i];
        sum += d * d;
    }
    return sum;
}

std::string PrintToHex(const ImagePrint& print) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * ImagePrint::kBytes);
    auto put = [&](std::int8_t value) {
        const auto byte = static_cast<std::uint8_t>(value);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    };
    // Shape, tint, spread: PrintFromHex tells the fields apart by this order alone.
    for (const std::int8_t v : print.shape) put(v);
    for (const std::int8_t v : print.tint) put(v);
    put(static_cast<std::int8_t>(print.spread));
    return text;
}

bool PrintFromHex(std::string_view text, ImagePrint& print) {
    if (text.size() != 2 * ImagePrint::kBytes) return false;
    // Accepts lower-case digits only, as PrintToHex writes them.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Parsed into a local print, so that bad text leaves the caller's untouched. On success the
    // whole print is overwritten, which also resets detail, aspect and bChecked.
    ImagePrint read;
    for (int i = 0; i < ImagePrint::kBytes; ++i) {
        const int hi = digit(text[static_cast<std::size_t>(2 * i)]);
        const int lo = digit(text[static_cast<std::size_t>(2 * i + 1)]);
        if (hi < 0 || lo < 0) return false;
        const auto value = static_cast<std::int8_t>(static_cast<std::uint8_t>(hi * 16 + lo));
        constexpr int kShape = ImagePrint::kSide * ImagePrint::kSide;
        if (i < kShape)
            read.shape[static_cast<std::size_t>(i)] = value;
        else if (i < kShape + 8)
            read.tint[static_cast<std::size_t>(i - kShape)] = value;
        else
            read.spread = static_cast<std::uint8_t>(value);
    }
    print = read;
    return true;
}

std::string CheckToHex(const ImagePrint& print) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Through unsigned, so that the shift yields a digit index from 0 to 15: detail 41 and aspect
    // -32 give "29e0".
    const auto aspect = static_cast<std::uint8_t>(print.aspect);
    return {kDigits[print.detail >> 4], kDigits[print.detail & 15], kDigits[aspect >> 4],
            kDigits[aspect & 15]};
}

bool CheckFromHex(std::string_view text, ImagePrint& print) {
    ImagePrint digits;
    // Zeros pad the four digits to a full print, so PrintFromHex does the digit checks and leaves
    // the two values in the first two shape cells.
    if (text.size() != 4 || !PrintFromHex(std::string(text) + std::string(2 * ImagePrint::kBytes - 4, '0'), digits))
        return false;
    // The cast back to unsigned restores details above 127, which the signed cell holds as
    // negative numbers.
    print.detail = static_cast<std::uint8_t>(digits.shape[0]);
    print.aspect = digits.shape[1];
    print.bChecked = true;
    return true;
}
