#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/ImageLoader.h"
#include "platform/JpegDecoder.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct JpegKind {
    const char* name;
    int width;
    int height;
    int components;       // 1 grey, 3 colour, 4 CMYK
    J_COLOR_SPACE space;  // colour space stored in the file
    int hSampling;        // sampling factors of the first component
    int vSampling;
    bool progressive;
    int restartRows;
    bool arithmetic;
    std::size_t keepBytes;  // 0 keeps the whole file, else the file is cut to this length
};

// Noise over gradients, so that chroma subsampling and upsampling change pixels.
cv::Mat MakePixels(int width, int height, int components) {
    cv::Mat image(height, width, CV_8UC(components));
    cv::RNG random(width * 131 + height * 7 + components);
    random.fill(image, cv::RNG::UNIFORM, 0, 64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * components; ++x)
            image.ptr<uchar>(y)[x] = cv::saturate_cast<uchar>(image.ptr<uchar>(y)[x] + x + 2 * y);
    return image;
}

void WriteJpeg(const fs::path& path, const JpegKind& kind) {
    const cv::Mat pixels = MakePixels(kind.width, kind.height, kind.components);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kind.width;
    cinfo.image_height = kind.height;
    cinfo.input_components = kind.components;
    cinfo.in_color_space =
        kind.components == 1 ? JCS_GRAYSCALE : (kind.components == 4 ? JCS_CMYK : JCS_RGB);
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, kind.space);
    jpeg_set_quality(&cinfo, 85, TRUE);
    cinfo.comp_info[0].h_samp_factor = kind.hSampling;
    cinfo.comp_info[0].v_samp_factor = kind.vSampling;
    if (kind.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = kind.restartRows;
    cinfo.arith_code = kind.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.ptr<JSAMPLE>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const std::size_t keep = kind.keepBytes ? std::min<std::size_t>(kind.keepBytes, size) : size;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buffer), keep);
    std::free(buffer);
}

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

constexpr JpegKind kKinds[] = {
    // name, w, h, comps, space, h, v, progressive, restart rows, arithmetic, cut
    {"baseline420", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 0},
    {"baseline422", 160, 120, 3, JCS_YCbCr, 2, 1, false, 0, false, 0},
    {"baseline444", 160, 120, 3, JCS_YCbCr, 1, 1, false, 0, false, 0},
    {"progressive", 160, 120, 3, JCS_YCbCr, 2, 2, true, 0, false, 0},
    {"restarts", 160, 120, 3, JCS_YCbCr, 2, 2, false, 1, false, 0},
    {"arithmetic", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, true, 0},
    {"greyscale", 97, 61, 1, JCS_GRAYSCALE, 1, 1, false, 0, false, 0},
    {"rgbNoTransform", 64, 48, 3, JCS_RGB, 1, 1, false, 0, false, 0},
    {"oddSize420", 17, 13, 3, JCS_YCbCr, 2, 2, false, 0, false, 0},
    {"onePixel", 1, 1, 3, JCS_YCbCr, 2, 2, false, 0, false, 0},
    {"tall422", 3, 301, 3, JCS_YCbCr, 2, 1, true, 0, false, 0},
    {"cmyk", 64, 48, 4, JCS_CMYK, 1, 1, false, 0, false, 0},
    {"ycck", 64, 48, 4, JCS_YCCK, 1, 1, false, 0, false, 0},
    {"truncated", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 1500},
    {"truncatedProgressive", 160, 120, 3, JCS_YCbCr, 2, 2, true, 0, false, 1200},
    {"headerOnly", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 200},
};

}  // namespace

// Every kind, the damaged ones included, decodes to exactly what OpenCV's file reader gives,
// both directly and through the loader; what it cannot decode, neither does the loader.
TEST(JpegDecoder, MatchesOpenCvPixelForPixel) {
    TempDir dir;
    for (const JpegKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const fs::path path = dir.path / (std::string(kind.name) + ".jpg");
        WriteJpeg(path, kind);
        const cv::Mat reference =
            cv::imread(path.string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        EXPECT_EQ(reference.empty(), std::string(kind.name) == "headerOnly");
        const cv::Mat direct = zv::DecodeJpegBgr(ReadBytes(path));
        EXPECT_EQ(direct.empty(), reference.empty());
        if (!direct.empty() && !reference.empty()) {
            EXPECT_TRUE(SamePixels(direct, reference));
        }
        const cv::Mat loaded = zv::LoadColorImage(path.string(), {});
        EXPECT_EQ(loaded.empty(), reference.empty());
        if (!loaded.empty() && !reference.empty()) {
            EXPECT_TRUE(SamePixels(loaded, reference));
        }
    }
}

TEST(JpegDecoder, DeclinesFilesThatAreNotJpeg) {
    TempDir dir;
    const cv::Mat pixels = MakePixels(20, 10, 3);
    cv::imwrite((dir.path / "image.png").string(), pixels);
    std::ofstream(dir.path / "empty.jpg").flush();
    std::ofstream(dir.path / "marker.jpg", std::ios::binary) << "\xFF\xD8\xFF";
    for (const char* name : {"image.png", "empty.jpg", "marker.jpg", "missing.jpg"})
        EXPECT_TRUE(zv::DecodeJpegBgr(ReadBytes(dir.path / name)).empty()) << name;
    EXPECT_TRUE(SamePixels(zv::LoadColorImage((dir.path / "image.png").string(), {}), pixels));
}

// A JPEG cut short decodes to exactly what OpenCV's file reader makes of it: libjpeg ends the
// data with an end-of-image marker and the rows it never got stay grey. The reader of a
// buffer (cv::imdecode) does not: it smears the last rows on and refuses cut progressive files.
TEST(JpegDecoder, ACutFileDecodesAsOpenCvReadsTheFile) {
    TempDir dir;
    const JpegKind kinds[] = {
        {"baseline", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 0},
        {"progressive", 160, 120, 3, JCS_YCbCr, 2, 2, true, 0, false, 0},
        {"restarts", 160, 120, 3, JCS_YCbCr, 2, 1, false, 1, false, 0},
        {"greyscale", 97, 61, 1, JCS_GRAYSCALE, 1, 1, false, 0, false, 0},
        {"greyscaleProgressive", 97, 61, 1, JCS_GRAYSCALE, 1, 1, true, 0, false, 0},
        {"cmyk", 64, 48, 4, JCS_CMYK, 1, 1, false, 0, false, 0},
        {"ycckProgressive", 64, 48, 4, JCS_YCCK, 1, 1, true, 0, false, 0},
    };
    const double shares[] = {0.1, 0.25, 0.5, 0.7, 0.9, 0.99};
    int decoded = 0;
    for (const JpegKind& kind : kinds) {
        const fs::path whole = dir.path / (std::string(kind.name) + ".jpg");
        WriteJpeg(whole, kind);
        const std::vector<unsigned char> bytes = ReadBytes(whole);
        for (const double share : shares) {
            SCOPED_TRACE(std::string(kind.name) + " cut to " + std::to_string(share));
            const fs::path path = dir.path / "cut.jpg";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size() * share));
            const cv::Mat reference =
                cv::imread(path.string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
            const zv::LoadResult loaded = zv::LoadImageFile(path.string(), {});
            EXPECT_EQ(loaded.image.empty(), reference.empty()) << loaded.reason;
            if (reference.empty() || loaded.image.empty()) continue;
            ++decoded;
            EXPECT_TRUE(SamePixels(loaded.image, reference));
            EXPECT_EQ(loaded.status, zv::LoadStatus::kDamaged);
        }
    }
    EXPECT_GT(decoded, 30);  // nearly every cut keeps its header, so OpenCV decodes it
}

namespace {

// A progressive colour JPEG of one scan per component and AC coefficient after one DC scan:
// 190 scans, as a hostile sender may write many more.
std::vector<unsigned char> ManyScanJpeg(const cv::Mat& pixels) {
    std::vector<jpeg_scan_info> script(1);
    script[0].comps_in_scan = 3;
    for (int c = 0; c < 3; ++c) script[0].component_index[c] = c;
    script[0].Ss = script[0].Se = script[0].Ah = script[0].Al = 0;
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; ++k) {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = c;
            scan.Ss = scan.Se = k;
            script.push_back(scan);
        }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(pixels.cols);
    cinfo.image_height = static_cast<JDIMENSION>(pixels.rows);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    for (int c = 0; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.ptr<JSAMPLE>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace

// Past a hundred scans the loader shows what the first hundred give, and says so; the picture is
// the image all the same, short of the detail of the scans left out.
TEST(JpegDecoder, DecodesNoMoreThanAHundredScans) {
    const cv::Mat pixels = MakePixels(64, 48, 3);
    const std::vector<unsigned char> bytes = ManyScanJpeg(pixels);
    const cv::Mat whole = cv::imdecode(bytes, cv::IMREAD_COLOR);
    ASSERT_FALSE(whole.empty());
    const zv::LoadResult loaded = zv::DecodeImageBytes(bytes, {});
    EXPECT_EQ(loaded.status, zv::LoadStatus::kDamaged);
    EXPECT_EQ(loaded.reason, "only the first 100 of its 190 scans are decoded");
    ASSERT_EQ(loaded.image.size(), whole.size());
    const double difference = cv::norm(loaded.image, whole, cv::NORM_L1) / whole.total() / 3;
    EXPECT_GT(difference, 0.0) << "the scans past the hundredth were read";
    EXPECT_LT(difference, 8.0) << "the first hundred were not decoded as they are";
}
