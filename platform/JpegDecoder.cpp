#include "JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace zv {
namespace {

// OpenCV's own limits on a decoded image; larger files are left to it to refuse.
constexpr long long kMaxSide = 1 << 20;
constexpr long long kMaxPixels = 1LL << 30;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool bWarned;
};

extern "C" void ExitOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Level -1 is a warning (corrupt data the library worked around); higher levels are traces.
extern "C" void NoteMessage(j_common_ptr cinfo, int level) {
    if (level < 0) reinterpret_cast<ErrorManager*>(cinfo->err)->bWarned = true;
}

extern "C" void SilentOutput(j_common_ptr) {}

bool IsPlainColourSpace(J_COLOR_SPACE space, int components) {
    if (components == 1) return space == JCS_GRAYSCALE;
    return components == 3 && (space == JCS_YCbCr || space == JCS_RGB);
}

bool HasJpegSignature(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Kept free of objects with destructors, since libjpeg leaves through longjmp on an error.
// `image` and `rows` belong to the caller for that reason.
bool DecodeInto(const std::vector<unsigned char>& bytes, cv::Mat& image,
                std::vector<JSAMPROW>& rows) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitOnError;
    errors.pub.emit_message = NoteMessage;
    errors.pub.output_message = SilentOutput;
    errors.bWarned = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && !errors.bWarned &&
              IsPlainColourSpace(cinfo.jpeg_color_space, cinfo.num_components);
    const long long width = cinfo.image_width, height = cinfo.image_height;
    ok = ok && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
    if (ok) {
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        image.create(static_cast<int>(cinfo.output_height), static_cast<int>(cinfo.output_width),
                     CV_8UC3);
        rows.resize(image.rows);
        for (int y = 0; y < image.rows; ++y) rows[y] = image.ptr<JSAMPLE>(y);
        while (cinfo.output_scanline < cinfo.output_height && !errors.bWarned) {
            const JDIMENSION done =
                jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                                    cinfo.output_height - cinfo.output_scanline);
            if (done == 0) break;
        }
        ok = cinfo.output_scanline == cinfo.output_height && !errors.bWarned;
        if (ok) jpeg_finish_decompress(&cinfo);
        ok = ok && !errors.bWarned;
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

cv::Mat DecodeJpegBgr(const std::vector<unsigned char>& bytes) {
    if (!HasJpegSignature(bytes)) return {};
    cv::Mat image;
    std::vector<JSAMPROW> rows;
    if (!DecodeInto(bytes, image, rows)) return {};
    return image;
}

}  // namespace zv
