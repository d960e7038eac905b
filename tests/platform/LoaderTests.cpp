#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "ImageBombs.h"
#include "platform/ImageLoader.h"
#include "platform/TextCodec.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// 43 bytes: a logical screen of 65535 x 65535 around one black 1 x 1 frame.
const Bytes kHugeScreenGif = {
    'G',  'I',  'F',  '8',  '9',  'a',  0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00,  // screen
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                                            // 2 colours
    0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,                                // control block
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,                    // 1 x 1 frame
    0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

Bytes Encode(const std::string& extension, int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
    Bytes bytes;
    EXPECT_TRUE(cv::imencode(extension, image, bytes));
    return bytes;
}

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(ImageLoader, AHugeGifScreenAroundATinyFrameDecodesAtTheFramesSize) {
    EXPECT_EQ(kHugeScreenGif.size(), 43u);
    const auto start = std::chrono::steady_clock::now();
    const zv::LoadResult result = zv::DecodeImageBytes(kHugeScreenGif, {});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.status, zv::LoadStatus::kLoaded) << result.reason;
    EXPECT_EQ(result.image.size(), cv::Size(1, 1));
    EXPECT_EQ(result.image.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

// Refused from the header, and with the run's own limit.
TEST(ImageLoader, RefusesImagesAboveThePixelLimit) {
    const zv::LoaderOptions limit{40 * 30};
    struct Case {
        const char* name;
        Bytes bytes;
        zv::LoadStatus expected;
    };
    Bytes bigGif = kHugeScreenGif;
    bigGif[32] = bigGif[34] = 0xFF;  // the frame itself claims 65535 x 65535
    Bytes farGif = kHugeScreenGif;
    farGif[30] = farGif[31] = 0xFF;  // a 1 x 1 frame 65535 rows down the screen
    const Case cases[] = {
        {"png within", Encode(".png", 40, 30), zv::LoadStatus::kLoaded},
        {"png above", Encode(".png", 41, 30), zv::LoadStatus::kTooLarge},
        {"jpeg above", Encode(".jpg", 40, 31), zv::LoadStatus::kTooLarge},
        {"bmp above", Encode(".bmp", 50, 50), zv::LoadStatus::kTooLarge},
        {"ppm above", Encode(".ppm", 50, 50), zv::LoadStatus::kTooLarge},
        {"gif frame above", bigGif, zv::LoadStatus::kTooLarge},
        {"gif frame far down", farGif, zv::LoadStatus::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zv::LoadResult result = zv::DecodeImageBytes(c.bytes, limit);
        EXPECT_EQ(result.status, c.expected);
        if (c.expected == zv::LoadStatus::kTooLarge) {
            EXPECT_TRUE(result.image.empty());
            EXPECT_NE(result.reason.find("above the limit of 1200 pixels"), std::string::npos)
                << result.reason;
        }
    }
    // A header that claims 100000 x 100000 pixels is refused at the default limit, unread.
    Bytes claim = Encode(".png", 8, 8);
    for (int k : {16, 20})
        claim[k] = 0, claim[k + 1] = 0x01, claim[k + 2] = 0x86, claim[k + 3] = 0xA0;
    EXPECT_EQ(zv::DecodeImageBytes(claim, {}).status, zv::LoadStatus::kTooLarge);
}

// Every format's size is read from its header and refused there: none of these files holds
// the pixels its header claims, so a loader that decoded first would fail or spend the memory.
TEST(ImageLoader, BombsOfEveryFormatAreRefusedFromTheirHeader) {
    const zv::LoaderOptions limit{1000};
    const std::string expected = "image of " + std::to_string(kBombWidth) + " x " +
                                 std::to_string(kBombHeight) + " pixels is above the limit";
    for (const ImageBomb& bomb : MakeImageBombs()) {
        SCOPED_TRACE(bomb.name);
        EXPECT_LT(bomb.bytes.size(), 300u);
        const zv::LoadResult result = zv::DecodeImageBytes(bomb.bytes, limit);
        EXPECT_EQ(result.status, zv::LoadStatus::kTooLarge);
        EXPECT_NE(result.reason.find(expected), std::string::npos) << result.reason;
        EXPECT_TRUE(result.image.empty());
    }
}

// The other side of the header checks: what OpenCV's encoders write of each format decodes to
// OpenCV's pixels, and the size read from its header is the decoded size, to the pixel.
TEST(ImageLoader, EveryFormatDecodesAsOpenCvDecodesItAndHasItsHeadersSize) {
    const int width = 40, height = 32;
    cv::Mat colour(height, width, CV_8UC3), grey, floats;
    cv::randu(colour, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::extractChannel(colour, grey, 1);
    colour.convertTo(floats, CV_32FC3, 1.0 / 255);
    struct Case {
        const char* extension;
        const cv::Mat& image;
        std::vector<int> parameters;
    };
    const Case cases[] = {
        {".png", colour, {}},
        {".bmp", grey, {}},
        {".tif", colour, {}},
        {".tif", grey, {cv::IMWRITE_TIFF_COMPRESSION, 5}},
        {".webp", colour, {cv::IMWRITE_WEBP_QUALITY, 101}},
        {".webp", colour, {cv::IMWRITE_WEBP_QUALITY, 60}},
        {".ppm", colour, {}},
        {".pgm", grey, {cv::IMWRITE_PXM_BINARY, 0}},
        {".pbm", grey, {}},
        {".pam", colour, {}},
        {".pfm", floats, {}},
        {".hdr", floats, {}},
        {".ras", colour, {}},
        {".jp2", colour, {}},
        {".exr", floats, {}},
    };
    std::vector<std::pair<std::string, Bytes>> files;
    for (const Case& c : cases) {
        Bytes bytes;
        ASSERT_TRUE(cv::imencode(c.extension, c.image, bytes, c.parameters)) << c.extension;
        files.emplace_back(c.extension, bytes);
    }
    // The bare codestream of the JPEG 2000 file.
    const Bytes& jp2 = files[files.size() - 2].second;
    const auto box = std::search(jp2.begin(), jp2.end(), std::begin("jp2c"), std::end("jp2c") - 1);
    ASSERT_NE(box, jp2.end());
    files.emplace_back(".j2k", Bytes(box + 4, jp2.end()));
    // The bare bitstream of the lossless WebP file, without its container.
    const Bytes& webp = files[4].second;
    files.emplace_back("bare webp", Bytes(webp.begin() + 20, webp.end()));
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name + " of " + std::to_string(bytes.size()) + " bytes");
        const cv::Mat reference =
            cv::imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        ASSERT_EQ(reference.size(), cv::Size(width, height));
        const zv::LoadResult exact = zv::DecodeImageBytes(bytes, {width * height});
        EXPECT_EQ(exact.status, zv::LoadStatus::kLoaded) << exact.reason;
        EXPECT_TRUE(!exact.image.empty() && cv::norm(exact.image, reference, cv::NORM_INF) == 0);
        const zv::LoadResult below = zv::DecodeImageBytes(bytes, {width * height - 1});
        EXPECT_EQ(below.status, zv::LoadStatus::kTooLarge);
        EXPECT_NE(below.reason.find("image of 40 x 32 pixels"), std::string::npos) << below.reason;
    }
}

// Any limit, however large, loads what is within it: above the highest it counts as the
// highest, so the reader's byte budget cannot overflow into refusing every file.
TEST(ImageLoader, LimitsOfAnySizeLoadImagesWithinThem) {
    TempDir dir;
    Write(dir.path / "small.png", Encode(".png", 8, 8));
    for (const std::int64_t limit : {std::int64_t{64}, zv::kMaxPixelLimit, zv::kMaxPixelLimit + 1,
                                     std::int64_t{1} << 60, INT64_MAX, std::int64_t{0}}) {
        SCOPED_TRACE(limit);
        const zv::LoadResult result = zv::LoadImageFile((dir.path / "small.png").string(), {limit});
        EXPECT_EQ(result.status, zv::LoadStatus::kLoaded) << result.reason;
    }
}

TEST(ImageLoader, ATruncatedJpegIsKeptButMarkedDamaged) {
    const Bytes whole = Encode(".jpg", 64, 48);
    EXPECT_EQ(zv::DecodeImageBytes(whole, {}).status, zv::LoadStatus::kLoaded);
    for (const double share : {0.25, 0.6, 0.98}) {
        SCOPED_TRACE(share);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * share));
        const zv::LoadResult result = zv::DecodeImageBytes(cut, {});
        EXPECT_EQ(result.status, zv::LoadStatus::kDamaged);
        EXPECT_EQ(result.image.size(), cv::Size(64, 48)) << "what decodes is used";
        EXPECT_NE(result.reason.find("end-of-image"), std::string::npos);
    }
}

// A fuzzer's find: a JPEG start with the DICOM signature at byte 128, on which OpenCV's DICOM
// reader aborted the process.
TEST(ImageLoader, ABufferWithTheDicomSignatureIsRefusedNotHandedOn) {
    const Bytes bytes{
        0xFF, 0xD8, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00,
        0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0A, 0x0C,
        0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x05, 0x08, 0x07, 0x07, 0x06, 0x09, 0x09, 0x27, 0x20,
        0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x37, 0x29, 0x2C, 0x30, 0x31, 0x31, 0x34, 0x34, 0x1F,
        0x27, 0x29, 0x39, 0x3D, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27, 0x39, 0x3D, 0x38, 0x32,
        0x3C, 0x2E, 0x33, 0x34, 0x32, 0x7F, 0xDB, 0x00, 0x43, 0x01, 0x09, 0x09, 0x09, 0x0C, 0x0B,
        0x0C, 0x18, 0x0D, 0x0D, 0x18, 0x32, 0x21, 0x1C, 0xDF, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD,
        0xC4, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x06,
        0x00, 0x08, 0x6F, 0x73, 0x73, 0x2F, 0x09, 0x31, 0x44, 0x49, 0x43, 0x4D, 0x6F, 0x09,
    };
    const zv::LoadResult result = zv::DecodeImageBytes(bytes, {});
    EXPECT_EQ(result.status, zv::LoadStatus::kUndecodable);
    EXPECT_TRUE(result.image.empty());
}

TEST(ImageLoader, FilesThatCannotBeReadGiveTheSystemsReason) {
    TempDir dir;
    Write(dir.path / "junk.jpg", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    Write(dir.path / "plain", Encode(".png", 4, 4));
    fs::create_directory(dir.path / "folder.jpg");
    // A device or a FIFO named like an image is neither opened for long nor read: a reader
    // would wait for a FIFO's writer for ever, and read /dev/zero until memory runs out.
    fs::create_symlink("/dev/zero", dir.path / "zero.jpg");
    ASSERT_EQ(::mkfifo((dir.path / "fifo.jpg").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        zv::LoadStatus status;
        const char* reason;
    };
    const Case cases[] = {
        {dir.path / "junk.jpg", zv::LoadStatus::kUndecodable, "cannot decode image"},
        {dir.path / "missing.jpg", zv::LoadStatus::kUnreadable, "No such file or directory"},
        {dir.path / "folder.jpg", zv::LoadStatus::kUnreadable, "Is a directory"},
        {dir.path / "plain" / "x.jpg", zv::LoadStatus::kUnreadable, "Not a directory"},
        {dir.path / "zero.jpg", zv::LoadStatus::kUnreadable, "not a regular file"},
        {"/dev/zero", zv::LoadStatus::kUnreadable, "not a regular file"},
        {dir.path / "fifo.jpg", zv::LoadStatus::kUnreadable, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const zv::LoadResult result = zv::LoadImageFile(c.path.string(), {});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_TRUE(result.image.empty());
    }
}

TEST(PathCodec, NamesThatAreNotUtf8RoundTripToTheSameBytes) {
    const std::string names[] = {"caf\xE9.jpg",
                                 "\xFF\xFE",
                                 "a\xC0\xAF"
                                 "b",
                                 "\xE6\xBC",
                                 "zzz_caf\xC3\xA9 \xF0\x9F\x98\x80.jpg",
                                 "\xED\xA0\x80"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(zv::PathToNarrow(zv::PathToWide(name)), name);
    }
    // Valid UTF-8 reads as it always did; a real surrogate pair is a character, not two bytes.
    EXPECT_EQ(zv::PathToWide("zzz_caf\xC3\xA9.jpg"), u"zzz_caf\u00e9.jpg");
    EXPECT_EQ(zv::PathToWide("caf\xE9"), u"caf\xDCE9");
    EXPECT_EQ(zv::PathToNarrow(u"\xD800\xDC80"), zv::ToNarrow(u"\xD800\xDC80"));
}

// With a bound on what one decode may take, the header's size times what the format's decoder
// holds per pixel is checked before decoding: HDR, PFM and EXR keep floats, WebP and TIFF RGBA
// rows, Netpbm files may hold 16-bit samples.
TEST(ImageLoader, DecodesThatWouldTakeTooMuchMemoryAreRefusedFromTheirHeader) {
    zv::LoaderOptions options;
    const std::int64_t pixels = std::int64_t{kBombWidth} * kBombHeight;
    options.nMaxDecodeBytes = pixels * 6;  // room for a plain format, not for RGBA or floats
    int refused = 0;
    for (const ImageBomb& bomb : MakeImageBombs()) {
        SCOPED_TRACE(bomb.name);
        const zv::LoadResult result = zv::DecodeImageBytes(bomb.bytes, options);
        const bool heavy = bomb.name != "png" && bomb.name != "bmp" && bomb.name != "sun raster";
        EXPECT_EQ(result.status == zv::LoadStatus::kTooLarge, heavy) << result.reason;
        if (result.status == zv::LoadStatus::kTooLarge) {
            ++refused;
            EXPECT_NE(result.reason.find("would take more than"), std::string::npos);
        }
    }
    EXPECT_GE(refused, 14);
    // Without the bound nothing changes.
    for (const ImageBomb& bomb : MakeImageBombs())
        EXPECT_NE(zv::DecodeImageBytes(bomb.bytes, {}).status, zv::LoadStatus::kTooLarge);
}
