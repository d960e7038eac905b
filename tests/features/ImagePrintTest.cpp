#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "features/ImageMemory.h"

namespace {

// A photograph-like picture: coloured blocks at three scales, smoothed, 320 x 240.
cv::Mat Picture(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed) * 104729u + 17u);
    cv::Mat sum(240, 320, CV_32FC3, cv::Scalar::all(0));
    for (const int cells : {3, 7, 17}) {
        cv::Mat blocks(cells * 3 / 4 + 1, cells, CV_32FC3);
        cv::randu(blocks, 0, 255);
        for (auto it = blocks.begin<cv::Vec3f>(); it != blocks.end<cv::Vec3f>(); ++it)
            for (int c = 0; c < 3; ++c) (*it)[c] = static_cast<float>(random() % 256);
        cv::Mat up;
        cv::resize(blocks, up, sum.size(), 0, 0, cv::INTER_CUBIC);
        sum += up / 3.0;
    }
    cv::Mat out;
    cv::GaussianBlur(sum, sum, cv::Size(0, 0), 3);
    sum.convertTo(out, CV_8UC3);
    return out;
}

cv::Mat Crop(const cv::Mat& m, double left, double top, double right, double bottom) {
    const int l = static_cast<int>(m.cols * left), t = static_cast<int>(m.rows * top);
    return m(cv::Rect(l, t, m.cols - l - static_cast<int>(m.cols * right),
                      m.rows - t - static_cast<int>(m.rows * bottom)))
        .clone();
}

cv::Mat Shift(const cv::Mat& m, double dx, double dy) {
    const cv::Mat by = (cv::Mat_<double>(2, 3) << 1, 0, dx * m.cols, 0, 1, dy * m.rows);
    cv::Mat out;
    cv::warpAffine(m, out, by, m.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat Light(const cv::Mat& m, double contrast, double brightness) {
    cv::Mat out;
    m.convertTo(out, -1, contrast, brightness);
    return out;
}

cv::Mat Noise(const cv::Mat& m, double sd) {
    cv::Mat noise(m.size(), CV_16SC3), wide, out;
    cv::RNG(5).fill(noise, cv::RNG::NORMAL, 0, sd);
    m.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(out, CV_8UC3);
    return out;
}

cv::Mat Jpeg(const cv::Mat& m, int quality) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", m, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

cv::Mat Scale(const cv::Mat& m, double f) {
    cv::Mat out;
    cv::resize(m, out, cv::Size(), f, f, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// Each channel shifted on its own, as the demo set's campaigns vary a template's colours.
cv::Mat Cast(const cv::Mat& m, double gainBlue, int blue, double gainRed, int red) {
    std::vector<cv::Mat> channels;
    cv::split(m, channels);
    channels[0].convertTo(channels[0], -1, gainBlue, blue);
    channels[2].convertTo(channels[2], -1, gainRed, red);
    cv::Mat out;
    cv::merge(channels, out);
    return out;
}

// A soft blue gradient from top to bottom, 400 x 300; with `lines`, lines of offer text on it.
cv::Mat Gradient(bool lines) {
    cv::Mat m(300, 400, CV_8UC3);
    for (int y = 0; y < m.rows; ++y)
        m.row(y).setTo(cv::Scalar(230, 120 + y / 5, 60 + y / 6));
    for (int y = 50; lines && y < 280; y += 45)
        cv::putText(m, "Cheap meds online $9.99", cv::Point(20, y), cv::FONT_HERSHEY_SIMPLEX, 0.9,
                    cv::Scalar(255, 255, 255), 2);
    return m;
}

ImagePrint PrintOf(const cv::Mat& m, PrintFrame frame = PrintFrame::kPicture) {
    const auto print = MakeImagePrint(m, frame);
    EXPECT_TRUE(print);
    return print.value_or(ImagePrint{});
}

// An offer set on a white page, 360 x 280: a coloured heading and lines of text, inside a
// margin of 40 pixels at the left and 30 at the top.
cv::Mat Page() {
    cv::Mat m(280, 360, CV_8UC3, cv::Scalar::all(255));
    cv::rectangle(m, cv::Rect(40, 30, 280, 40), cv::Scalar(30, 30, 170), cv::FILLED);
    cv::putText(m, "SPECIAL OFFER", cv::Point(60, 60), cv::FONT_HERSHEY_SIMPLEX, 0.9,
                cv::Scalar(255, 255, 255), 2);
    for (int y = 110; y < 250; y += 34)
        cv::putText(m, "Cheap watches $" + std::to_string(y), cv::Point(40, y),
                    cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(40, 120, 20), 2);
    return m;
}

cv::Mat Border(const cv::Mat& m, int top, int bottom, int left, int right, int type) {
    cv::Mat out;
    cv::copyMakeBorder(m, out, top, bottom, left, right, type, cv::Scalar::all(255));
    return out;
}

}  // namespace

// What campaigns do to a picture, each at the edge of its range and all at once: every
// variant is a near-duplicate of the picture it came from.
TEST(ImagePrint, EveryCampaignChangeKeepsAPictureANearDuplicate) {
    struct Case {
        const char* name;
        cv::Mat (*change)(const cv::Mat&);
    };
    const Case cases[] = {
        {"JPEG quality 40", [](const cv::Mat& m) { return Jpeg(m, 40); }},
        {"JPEG quality 95", [](const cv::Mat& m) { return Jpeg(m, 95); }},
        {"half size", [](const cv::Mat& m) { return Scale(m, 0.5); }},
        {"one and a half size", [](const cv::Mat& m) { return Scale(m, 1.5); }},
        {"5 % off every edge", [](const cv::Mat& m) { return Crop(m, 0.05, 0.05, 0.05, 0.05); }},
        {"5 % off left and top", [](const cv::Mat& m) { return Crop(m, 0.05, 0.05, 0, 0); }},
        {"shift 3 % right and down", [](const cv::Mat& m) { return Shift(m, 0.03, 0.03); }},
        {"shift 3 % left", [](const cv::Mat& m) { return Shift(m, -0.03, 0); }},
        {"10 % brighter", [](const cv::Mat& m) { return Light(m, 1.0, 25.5); }},
        {"10 % darker", [](const cv::Mat& m) { return Light(m, 1.0, -25.5); }},
        {"10 % more contrast", [](const cv::Mat& m) { return Light(m, 1.1, -12.8); }},
        {"10 % less contrast", [](const cv::Mat& m) { return Light(m, 0.9, 12.8); }},
        {"noise sd 6", [](const cv::Mat& m) { return Noise(m, 6); }},
        {"all at once",
         [](const cv::Mat& m) {
             return Jpeg(Scale(Noise(Light(Shift(Crop(m, 0.04, 0.02, 0.01, 0.03), 0.02, -0.01),
                                           1.05, 10),
                                     4),
                               0.8),
                         60);
         }},
    };
    for (int seed = 0; seed < 4; ++seed) {
        const cv::Mat picture = Picture(seed);
        const ImagePrint original = PrintOf(picture);
        for (const Case& c : cases) {
            const ImagePrint variant = PrintOf(c.change(picture));
            EXPECT_TRUE(IsNearDuplicate(original, variant)) << c.name << ", picture " << seed;
            EXPECT_TRUE(IsKnownCopy(original, variant)) << c.name << ", picture " << seed;
        }
    }
}

TEST(ImagePrint, DistinctPicturesStayApart) {
    std::vector<ImagePrint> prints;
    for (int seed = 0; seed < 24; ++seed) prints.push_back(PrintOf(Picture(seed)));
    for (std::size_t a = 0; a < prints.size(); ++a)
        for (std::size_t b = a + 1; b < prints.size(); ++b)
            EXPECT_FALSE(IsNearDuplicate(prints[a], prints[b])) << a << " and " << b;
    // A picture and its mirror image share tint and spread but not shape.
    cv::Mat mirrored;
    cv::flip(Picture(3), mirrored, 1);
    EXPECT_FALSE(IsNearDuplicate(prints[3], PrintOf(mirrored)));
}

TEST(ImagePrint, GreyAndAlphaPicturesArePrintedAndEmptyOnesAreNot) {
    const cv::Mat picture = Picture(1);
    cv::Mat grey, bgra;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
    EXPECT_EQ(PrintOf(bgra), PrintOf(picture));
    EXPECT_TRUE(MakeImagePrint(grey));
    EXPECT_FALSE(MakeImagePrint(cv::Mat()));
    EXPECT_FALSE(MakeImagePrint(cv::Mat(1, 1, CV_8UC3)));
}

TEST(ImagePrint, HexTextReadsBackAndAnythingElseIsRefused) {
    ImagePrint print = PrintOf(Picture(2));
    // The checks go apart (see below).
    print.detail = 0;
    print.aspect = 0;
    print.bChecked = false;
    const std::string hex = PrintToHex(print);
    EXPECT_EQ(hex.size(), 2u * ImagePrint::kBytes);
    ImagePrint read;
    ASSERT_TRUE(PrintFromHex(hex, read));
    EXPECT_EQ(read, print);
    for (const std::string& bad : {hex.substr(1), hex + "0", std::string(88, 'g'),
                                  "A" + hex.substr(1), std::string()})
        EXPECT_FALSE(PrintFromHex(bad, read)) << bad;
    EXPECT_EQ(read, print);
}

// The memory's rule forgives a colour cast common to the whole picture, which the family
// rule does not, and keeps apart what the family rule joins but a filter must not decide by.
TEST(ImagePrint, TheMemorysRuleForgivesACastAndChecksDetailAspectAndFlatness) {
    for (int seed = 0; seed < 4; ++seed) {
        const cv::Mat picture = Picture(seed);
        const ImagePrint original = PrintOf(picture);
        for (const cv::Mat& cast : {Cast(picture, 1.1, 14, 0.9, -14), Cast(picture, 0.9, -14, 1.1, 14),
                                    Jpeg(Noise(Cast(picture, 1.05, 12, 1.0, -10), 2), 70)})
            EXPECT_TRUE(IsKnownCopy(original, PrintOf(cast))) << "picture " << seed;
        // The picture stretched to another aspect.
        cv::Mat wide;
        cv::resize(picture, wide, cv::Size(picture.cols * 2, picture.rows));
        EXPECT_TRUE(IsNearDuplicate(original, PrintOf(wide))) << "picture " << seed;
        EXPECT_FALSE(IsKnownCopy(original, PrintOf(wide))) << "picture " << seed;
    }
    // Spam on a gradient and the bare gradient of a normal photograph: alike for the family
    // rule's coarse shape, apart by their detail.
    const ImagePrint spam = PrintOf(Gradient(true)), normal = PrintOf(Gradient(false));
    EXPECT_TRUE(IsNearDuplicate(spam, normal));
    EXPECT_FALSE(IsKnownCopy(spam, normal));
    EXPECT_TRUE(IsKnownCopy(spam, PrintOf(Jpeg(Cast(Gradient(true), 1.0, 10, 1.0, -8), 60))));
    // Flat pictures join as documents do, but the memory decides nothing by them.
    const ImagePrint flat = PrintOf(cv::Mat(200, 300, CV_8UC3, cv::Scalar(240, 240, 240)));
    EXPECT_TRUE(IsNearDuplicate(flat, flat));
    EXPECT_FALSE(IsKnownCopy(flat, flat));
    // A print read from a memory written without checks is judged by the family rule.
    ImagePrint old = spam;
    old.bChecked = false;
    EXPECT_TRUE(IsKnownCopy(old, normal));
}

// Campaigns pad a template and cut it at its edges; a page's margins then differ from copy to
// copy and move its text about within the picture. Prints of the content see through that.
TEST(ImagePrint, PrintsOfTheContentSeeThroughMarginsAndPadding) {
    const cv::Mat page = Page();
    struct Case {
        const char* name;
        cv::Mat variant;
    };
    const Case cases[] = {
        {"a wider margin at the left and top", Border(page, 28, 0, 36, 0, cv::BORDER_CONSTANT)},
        {"padded by copying its edges", Border(page, 0, 28, 0, 18, cv::BORDER_REPLICATE)},
        {"its margin cut", Crop(page, 0.1, 0.09, 0, 0)},
        {"a margin added at one side, cut at the other, re-encoded and noisy",
         Jpeg(Noise(Crop(Border(page, 0, 0, 36, 0, cv::BORDER_CONSTANT), 0, 0.08, 0.05, 0), 3), 60)},
    };
    const ImagePrint original = PrintOf(page, PrintFrame::kContent);
    int apartAsPictures = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(IsKnownCopy(original, PrintOf(c.variant, PrintFrame::kContent))) << c.name;
        apartAsPictures += !IsKnownCopy(PrintOf(page), PrintOf(c.variant));
    }
    EXPECT_GE(apartAsPictures, 2);
    // A photograph padded at its top by copying its edge.
    const cv::Mat picture = Picture(2);
    EXPECT_TRUE(IsKnownCopy(PrintOf(picture, PrintFrame::kContent),
                            PrintOf(Border(picture, 24, 0, 0, 0, cv::BORDER_REPLICATE), PrintFrame::kContent)));
    // Another page is no copy of this one.
    cv::Mat other = Page();
    cv::rectangle(other, cv::Rect(40, 90, 280, 170), cv::Scalar::all(255), cv::FILLED);
    cv::circle(other, cv::Point(180, 180), 60, cv::Scalar(200, 40, 40), cv::FILLED);
    EXPECT_FALSE(IsKnownCopy(original, PrintOf(other, PrintFrame::kContent)));
}

TEST(ImagePrint, TheContentIsThePictureLessItsPlainEdgesAndNeverLessThanMostOfIt) {
    struct Case {
        const char* name;
        cv::Mat image;
        cv::Rect content;
    };
    const cv::Mat flat(200, 300, CV_8UC3, cv::Scalar(90, 160, 20));
    const Case cases[] = {
        // Up to the heading's left and top edges (the margin's innermost line stays), and
        // the text's right and bottom ones.
        {"a page", Page(), {}},
        {"a flat picture: at most 15 % of each side", flat, cv::Rect(45, 30, 210, 140)},
        {"a photograph with detail up to its edges", Noise(Picture(1), 12), cv::Rect(0, 0, 320, 240)},
        {"too small to have a margin", cv::Mat(3, 3, CV_8UC3, cv::Scalar::all(7)), cv::Rect(0, 0, 3, 3)},
    };
    for (const Case& c : cases) {
        const cv::Rect content = ContentOf(c.image);
        if (c.content.area() > 0) {
            EXPECT_EQ(content, c.content) << c.name;
            continue;
        }
        EXPECT_EQ(content.x, 39) << c.name;
        EXPECT_EQ(content.y, 29) << c.name;
        EXPECT_LT(content.br().x, 360) << c.name;
        EXPECT_LT(content.br().y, 280) << c.name;
    }
    // Grey and alpha pictures have the same content as their colour one.
    cv::Mat grey, bgra;
    cv::cvtColor(Page(), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(Page(), bgra, cv::COLOR_BGR2BGRA);
    EXPECT_EQ(ContentOf(grey), ContentOf(Page()));
    EXPECT_EQ(ContentOf(bgra), ContentOf(Page()));
}

TEST(ImagePrint, ChecksReadBackAndAnythingElseIsRefused) {
    ImagePrint print = PrintOf(Picture(2));
    print.aspect = -77;
    ImagePrint read;
    ASSERT_TRUE(PrintFromHex(PrintToHex(print), read));
    EXPECT_FALSE(read.bChecked);
    ASSERT_TRUE(CheckFromHex(CheckToHex(print), read));
    EXPECT_EQ(read, print);
    for (const char* bad : {"", "abc", "abcde", "0g00", "none", "ABCD"})
        EXPECT_FALSE(CheckFromHex(bad, read)) << bad;
    EXPECT_EQ(read, print);
}

// The look-up by spread finds what comparing every print finds, ties to normal included.
TEST(ImageMemory, TheLookUpFindsWhatEveryPrintComparedFinds) {
    ImageMemory memory;
    std::vector<ImagePrint> probes;
    for (int seed = 0; seed < 12; ++seed) {
        const cv::Mat picture = Picture(seed);
        const ImagePrint print = PrintOf(picture);
        (seed % 3 == 0 ? memory.normal : memory.spam).push_back(print);
        if (seed % 4 == 0) memory.normal.push_back(print);  // known both ways: a tie
        for (const cv::Mat& v : {Light(picture, 0.9, 12.8), Light(picture, 0.5, 60), Noise(picture, 5),
                                 Cast(picture, 1.1, 14, 1.0, 0)})
            probes.push_back(PrintOf(v));
    }
    for (int seed = 12; seed < 20; ++seed) probes.push_back(PrintOf(Picture(seed)));
    ImagePrint old = memory.spam.front();
    old.bChecked = false;
    memory.spam.push_back(old);
    const CMemoryLookup lookup(memory);
    int known = 0;
    for (const ImagePrint& probe : probes) {
        EXPECT_EQ(lookup.Find(probe), memory.Find(probe));
        known += memory.Find(probe) != ImageMemory::Match::kNone;
    }
    EXPECT_GT(known, 20);
    EXPECT_LT(known, static_cast<int>(probes.size()));
    EXPECT_EQ(lookup.Find(memory.normal.front()), ImageMemory::Match::kNormal);
}
