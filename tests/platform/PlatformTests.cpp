/*
 * Checks the platform layer piece by piece: text conversion, tick arithmetic, time stamps, folder
 * search, binary archives and image loading. Inputs are either literals or files that a test
 * writes into its own temporary folder, so the expected bytes, names and pixels are known exactly.
 * The GIF tests build their pictures with giflib first and then read them back through the loader.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "platform/Archive.h"
#include "platform/DirectorySearch.h"
#include "platform/ImageLoader.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "platform/TimeStamp.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;
using zv::CArchive;
using zv::CArchiveException;

TEST(TextCodec, RoundTripsAndReplacesMalformedInput) {
    // The name mixes characters of one, two, three and four UTF-8 bytes; the last one is a
    // surrogate pair in UTF-16, so the round trip covers every sequence length.
    const std::u16string wide = u"zzz_caf\u00e9 \u6f22\U0001F600.jpg";
    EXPECT_EQ(zv::ToWide(zv::ToNarrow(wide)), wide);
    // The literal is split because a hex escape takes as many hex digits as follow, and the letter
    // b would otherwise become part of it.
    EXPECT_EQ(zv::ToNarrow(u"a\xD800"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");  // lone surrogate
    // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids; the pair becomes one
    // replacement character, not a slash.
    EXPECT_EQ(zv::ToWide("a\xC0\xAF"
                         "b"),
              u"a\uFFFDb");                        // overlong form
    EXPECT_EQ(zv::ToWide("\xE6\xBC"), u"\uFFFD");  // truncated sequence
}

TEST(Tick, SecondsSurviveWrapAround) {
    EXPECT_DOUBLE_EQ(zv::TickSeconds(1000, 3500), 2.5);
    // Unsigned subtraction carries over the wrap: 0x100 - 0xFFFFFF00 is 0x200 modulo 2^32, so 512
    // ms or 0.512 s.
    EXPECT_DOUBLE_EQ(zv::TickSeconds(0xFFFFFF00u, 0x00000100u), 0.512);
}

TEST(TimeStamp, UsesThePosixPatternWithBlanksAfterColons) {
    // The expected text is in UTC, so the zone is fixed first; tzset makes the C library read the
    // changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(zv::FormatTimeStamp(1199696703), "Mon, Jan 07, 2008, 09: 05: 03");
}

TEST(DirectorySearch, MatchesPatternsIgnoringCase) {
    // The table pins the edges of the wildcards: a star may match nothing, a question mark takes
    // exactly one character, and the pattern must cover the whole name, so photo.jpg.bak fails.
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"photo.jpg", "*.jpg", true},      {"photo2.jpg", "*.JPG", true},
        {"PHOTO.JPG", "*.jpg", true},      {"photo.jpeg", "*.jpg", false},
        {"photo.jpg.bak", "*.jpg", false}, {"a.jpg", "?.jpg", true},
        {"ab.jpg", "?.jpg", false},        {"x", "*", true},
        {".jpg", "*.jpg", true},           {"a.bmp", "*.jpg", false},
        {"a.b.jpg", "*.*.jpg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zv::MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(DirectorySearch, FindsFilesAndDirectoriesOfTheGivenFolderOnly) {
    TempDir dir;
    for (const char* name : {"b.jpg", "A.JPG", "c.png"}) std::ofstream(dir.path / name) << "x";
    fs::create_directory(dir.path / "folder.jpg");
    const auto found = zv::FindMatchingEntries(dir.path.string(), "*.jpg");
    // The comparison depends on order: names come back sorted by byte value, capitals first,
    // whatever order the file system lists them in. A directory whose name matches counts as an
    // entry too.
    EXPECT_EQ(found, (std::vector<std::string>{"A.JPG", "b.jpg", "folder.jpg"}));
    EXPECT_TRUE(zv::FindMatchingEntries(dir.path.string(), "*.d/photo").empty());
    EXPECT_TRUE(zv::FindMatchingEntries((dir.path / "missing").string(), "*").empty());
}

TEST(Archive, WritesLittleEndianAndThrowsAtEndOfFile) {
    TempDir dir;
    const std::string path = (dir.path / "a.bin").string();
    {
        CArchive out(path, CArchive::Mode::kStore);
        out.WriteInt32(-2);
        out.WriteChar16(u'\u00e9');
        out.Close();
    }
    std::ifstream raw(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    // The length is given because the last byte is zero; without it the string would end after
    // five bytes. -2 is stored as FE FF FF FF, lowest byte first.
    EXPECT_EQ(bytes, std::string("\xFE\xFF\xFF\xFF\xE9\x00", 6));

    CArchive in(path, CArchive::Mode::kLoad);
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadChar16(), u'\u00e9');
    // Both values have used up the six bytes, so the next read meets the end. The exception is
    // caught by hand because its cause is checked as well as its type.
    try {
        in.ReadChar16();
        FAIL() << "no exception at end of file";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.GetCause(), CArchiveException::Cause::kEndOfFile);
    }
    EXPECT_THROW(CArchive((dir.path / "missing" / "x").string(), CArchive::Mode::kLoad),
                 CArchiveException);
}

namespace {

// Writes a 4x3 GIF whose frame covers columns 1..3 with palette indices 0..2 and index 3
// transparent; the background colour is index 1.
void WriteTestGif(const std::string& path, bool interlaced) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // The graphics control extension belongs to GIF89a, so the version is chosen before the screen
    // descriptor, which writes the file header.
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 3, 2, 1, map), GIF_OK);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image that follows it, so it has to be written
    // before the image descriptor.
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 1, 0, 3, 3, interlaced, nullptr), GIF_OK);
    GifPixelType rows[3][3] = {{0, 1, 2}, {2, 3, 0}, {1, 1, 1}};
    const int order[3] = {0, 2, 1};  // interlaced passes: row 0, then row 2 (pass 3), then row 1
    // giflib stores lines in the order they are handed over and only records the interlace flag,
    // so the rows must be rearranged here.
    for (int r = 0; r < 3; ++r)
        ASSERT_EQ(EGifPutLine(gif, rows[interlaced ? order[r] : r], 3), GIF_OK);
    // giflib made its own copy of the map for the screen descriptor, so this one is still ours to
    // free.
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

}  // namespace

TEST(ImageLoader, DecodesTheFirstGifFrameAsBlueGreenRed) {
    TempDir dir;
    for (const bool interlaced : {false, true}) {
        const std::string path = (dir.path / (interlaced ? "i.gif" : "p.gif")).string();
        WriteTestGif(path, interlaced);
        const cv::Mat image = zv::LoadColorImage(path, {});
        ASSERT_EQ(image.type(), CV_8UC3);
        ASSERT_EQ(image.size(), cv::Size(4, 3));
        const cv::Vec3b red(0, 0, 255), green(0, 255, 0), blue(255, 0, 0);
        EXPECT_EQ(image.at<cv::Vec3b>(0, 0), green) << "uncovered pixel shows the background";
        // Frame column 0 lands in image column 1, because the frame starts one pixel from the
        // left.
        EXPECT_EQ(image.at<cv::Vec3b>(0, 1), red);
        EXPECT_EQ(image.at<cv::Vec3b>(0, 3), blue);
        EXPECT_EQ(image.at<cv::Vec3b>(1, 2), green) << "transparent pixel shows the background";
        // This pixel also proves that rows are put back in place: if the interlaced file were read
        // in stored order, row 1 would hold {1, 1, 1} and be green here.
        EXPECT_EQ(image.at<cv::Vec3b>(1, 3), red);
        EXPECT_EQ(image.at<cv::Vec3b>(2, 2), green);
    }
}

TEST(ImageLoader, ReadsOtherFormatsAndRejectsDamagedFiles) {
    TempDir dir;
    cv::Mat image(5, 7, CV_8UC3, cv::Scalar(10, 20, 30));
    const std::string png = (dir.path / "a.png").string();
    ASSERT_TRUE(cv::imwrite(png, image));
    const cv::Mat loaded = zv::LoadColorImage(png, {});
    // The matrix was made as 5 rows by 7 columns, while cv::Size takes the width first. PNG is
    // lossless, so the pixel below can be compared exactly.
    ASSERT_EQ(loaded.size(), cv::Size(7, 5));
    EXPECT_EQ(loaded.at<cv::Vec3b>(4, 6), cv::Vec3b(10, 20, 30));

    std::ofstream(dir.path / "bad.jpg") << "not an image";
    // The signature is right but the data ends early, so the failure comes from the GIF decoder
    // itself; like the other bad files it gives an empty image, not an exception.
    std::ofstream(dir.path / "bad.gif") << "GIF89a truncated";
    EXPECT_TRUE(zv::LoadColorImage((dir.path / "bad.jpg").string(), {}).empty());
    EXPECT_TRUE(zv::LoadColorImage((dir.path / "bad.gif").string(), {}).empty());
    EXPECT_TRUE(zv::LoadColorImage((dir.path / "missing.jpg").string(), {}).empty());
}
