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
    bool fastPath;          // whether the direct decoder is expected to take it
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
    // name, w, h, comps, space, h, v, progressive, restart rows, arithmetic, cut, fast
    {"baseline420", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 0, true},
    {"baseline422", 160, 120, 3, JCS_YCbCr, 2, 1, false, 0, false, 0, true},
    {"baseline444", 160, 120, 3, JCS_YCbCr, 1, 1, false, 0, false, 0, true},
    {"progressive", 160, 120, 3, JCS_YCbCr, 2, 2, true, 0, false, 0, true},
    {"restarts", 160, 120, 3, JCS_YCbCr, 2, 2, false, 1, false, 0, true},
    {"arithmetic", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, true, 0, true},
    {"greyscale", 97, 61, 1, JCS_GRAYSCALE, 1, 1, false, 0, false, 0, true},
    {"rgbNoTransform", 64, 48, 3, JCS_RGB, 1, 1, false, 0, false, 0, true},
    {"oddSize420", 17, 13, 3, JCS_YCbCr, 2, 2, false, 0, false, 0, true},
    {"onePixel", 1, 1, 3, JCS_YCbCr, 2, 2, false, 0, false, 0, true},
    {"tall422", 3, 301, 3, JCS_YCbCr, 2, 1, true, 0, false, 0, true},
    {"cmyk", 64, 48, 4, JCS_CMYK, 1, 1, false, 0, false, 0, false},
    {"ycck", 64, 48, 4, JCS_YCCK, 1, 1, false, 0, false, 0, false},
    {"truncated", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 1500, false},
    {"truncatedProgressive", 160, 120, 3, JCS_YCbCr, 2, 2, true, 0, false, 1200, false},
    {"headerOnly", 160, 120, 3, JCS_YCbCr, 2, 2, false, 0, false, 200, false},
};

}  // namespace

// Every kind decodes through the loader to exactly what OpenCV gives; the direct decoder
// takes only the kinds it can decode identically and declines the rest.
TEST(JpegDecoder, MatchesOpenCvPixelForPixelOrDeclines) {
    TempDir dir;
    for (const JpegKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const fs::path path = dir.path / (std::string(kind.name) + ".jpg");
        WriteJpeg(path, kind);
        // The loader decodes the file's bytes, so OpenCV's answer is that of imdecode; for a
        // file cut short it differs from imread's.
        const std::vector<unsigned char> bytes = ReadBytes(path);
        const cv::Mat reference =
            cv::imdecode(bytes, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        const cv::Mat direct = zv::DecodeJpegBgr(bytes);
        EXPECT_EQ(!direct.empty(), kind.fastPath);
        if (!direct.empty()) {
            ASSERT_FALSE(reference.empty());
            EXPECT_TRUE(SamePixels(direct, reference));
        }
        const cv::Mat loaded = zv::LoadColorImage(path.string());
        EXPECT_EQ(loaded.empty(), reference.empty());
        if (!reference.empty()) {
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
    EXPECT_TRUE(SamePixels(zv::LoadColorImage((dir.path / "image.png").string()), pixels));
}
