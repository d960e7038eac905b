#include "JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace zv {
namespace {

// OpenCV's own limits on a decoded image; it refuses larger files, and so does this.
constexpr long long kMaxSide = 1 << 20;
constexpr long long kMaxPixels = 1LL << 30;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void ExitOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (corrupt data worked around, data that ends early) do not stop the decoding, as
// they do not in OpenCV's reader; nothing is printed.
extern "C" void SilentOutput(j_common_ptr) {}

bool HasJpegSignature(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// OpenCV's conversion of the (inverted, as Adobe writes them) CMYK samples to blue-green-red.
void CmykRowToBgr(const JSAMPLE* cmyk, uchar* bgr, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = cmyk[3];
        bgr[2] = static_cast<uchar>(k - ((255 - cmyk[0]) * k >> 8));
        bgr[1] = static_cast<uchar>(k - ((255 - cmyk[1]) * k >> 8));
        bgr[0] = static_cast<uchar>(k - ((255 - cmyk[2]) * k >> 8));
    }
}

// Kept free of objects with destructors, since libjpeg leaves through longjmp on an error.
// `image`, `cmyk` and `rows` belong to the caller for that reason. True when every row was
// decoded; an error after that (in the data past the last row) keeps the image, as OpenCV does.
// In buffered-image mode: reads scans until `maxScans` are complete or the data ends, then
// starts the output of what the complete scans give. Nothing past them is read.
void StartOutputOfFirstScans(jpeg_decompress_struct& cinfo, int maxScans) {
    int started = 0;
    for (;;) {
        const int reached = jpeg_consume_input(&cinfo);
        if (reached == JPEG_REACHED_EOI || reached == JPEG_SUSPENDED) break;
        if (reached == JPEG_REACHED_SOS && ++started > maxScans) break;
    }
    const bool bComplete = jpeg_input_complete(&cinfo);
    jpeg_start_output(
        &cinfo, bComplete ? cinfo.input_scan_number : std::max(1, cinfo.input_scan_number - 1));
}

bool DecodeInto(const std::vector<unsigned char>& bytes, long long maxPixels, int maxScans,
                cv::Mat& image, cv::Mat& cmyk, std::vector<JSAMPROW>& rows) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    volatile bool bRowsDone = false;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitOnError;
    errors.pub.output_message = SilentOutput;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return bRowsDone;
    }
    jpeg_create_decompress(&cinfo);
    // The memory source ends data that stops early with an end-of-image marker, as the file
    // source of OpenCV's file reader does: the rows never reached stay grey.
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    const long long width = cinfo.image_width, height = cinfo.image_height;
    ok = ok && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels && width * height <= maxPixels;
    if (ok) {
        const bool bFourComponents = cinfo.num_components == 4;
        cinfo.out_color_space = bFourComponents ? JCS_CMYK : JCS_EXT_BGR;
        const bool bBuffered = maxScans > 0 && jpeg_has_multiple_scans(&cinfo);
        cinfo.buffered_image = bBuffered ? TRUE : FALSE;
        jpeg_start_decompress(&cinfo);
        if (bBuffered) StartOutputOfFirstScans(cinfo, maxScans);
        const int outRows = static_cast<int>(cinfo.output_height);
        const int outCols = static_cast<int>(cinfo.output_width);
        image.create(outRows, outCols, CV_8UC3);
        if (bFourComponents) cmyk.create(1, outCols, CV_8UC4);
        rows.resize(static_cast<std::size_t>(outRows));
        for (int y = 0; y < outRows; ++y)
            rows[y] = bFourComponents ? cmyk.ptr<JSAMPLE>(0) : image.ptr<JSAMPLE>(y);
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = static_cast<int>(cinfo.output_scanline);
            const JDIMENSION want = bFourComponents ? 1 : cinfo.output_height - y;
            if (jpeg_read_scanlines(&cinfo, rows.data() + y, want) == 0) break;
            if (bFourComponents) CmykRowToBgr(cmyk.ptr<JSAMPLE>(0), image.ptr<uchar>(y), outCols);
        }
        ok = cinfo.output_scanline == cinfo.output_height;
        bRowsDone = ok;
        // Finishing would read the scans left; the rows are all there.
        if (ok && !bBuffered) jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

cv::Mat DecodeJpegBgr(const std::vector<unsigned char>& bytes, std::int64_t maxPixels,
                      int maxScans) {
    if (!HasJpegSignature(bytes)) return {};
    cv::Mat image, cmyk;
    std::vector<JSAMPROW> rows;
    if (!DecodeInto(bytes, maxPixels, maxScans, image, cmyk, rows)) return {};
    return image;
}

}  // namespace zv
