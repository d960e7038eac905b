/*
 * Packs bytes into one gzip stream and unpacks such a stream, wholly in memory through zlib. Each
 * direction sets up a local z_stream, ties its cleanup to a unique_ptr and points it at the
 * caller's bytes without copying them. Packing is one call into a buffer sized beforehand, while
 * unpacking grows its output by chunks, as the final size is not known. After a failure `out` may
 * hold partial data.
 */
#include "filter/GzipText.h"

#include <zlib.h>

#include <memory>

namespace zv {

namespace {

// windowBits for deflate: 15 and 16 for the gzip wrapper.
constexpr int kGzipWindow = 15 + 16;
constexpr std::size_t kChunk = 1 << 16;

// Frees only what zlib allocated behind the stream; the z_stream itself is a local and must not be
// deleted.
struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};
struct DeflateEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};

}  // namespace

// The casts matter where char is signed: 0x8b would otherwise compare as a negative number.
bool IsGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

bool GzipBytes(std::string_view bytes, std::string& out, std::string& error) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "cannot start compression";
        return false;
    }
    const std::unique_ptr<z_stream, DeflateEnd> end(&stream);
    // The bound depends on the settings given to deflateInit2, so it comes after it; with that
    // much room a single Z_FINISH call can complete the stream.
    out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        error = "compression failed";
        return false;
    }
    out.resize(stream.total_out);
    return true;
}

bool GunzipBytes(std::string_view bytes, std::size_t maxSize, std::string& out,
                 std::string& error) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK) {
        error = "cannot start decompression";
        return false;
    }
    const std::unique_ptr<z_stream, InflateEnd> end(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    out.clear();
    int status = Z_OK;
    while (status == Z_OK) {
        if (out.size() >= maxSize) {
            error = "it unpacks to more than " + std::to_string(maxSize >> 20) + " MiB";
            return false;
        }
        const std::size_t used = out.size();
        out.resize(used + kChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(kChunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // Drops the unused tail: a first chunk of 65536 with 5536 left over leaves 60000 bytes.
        out.resize(used + kChunk - stream.avail_out);
        // All input used and no end of stream: the file was cut short.
        if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 &&
                                      stream.avail_out != 0)) {
            error = "its compressed data are truncated";
            return false;
        }
    }
    if (status != Z_STREAM_END) {
        error = "its compressed data are damaged";
        return false;
    }
    // One stream is all a writer of ours puts there: what follows was added.
    if (stream.avail_in != 0) {
        error = "it has data after its compressed stream";
        return false;
    }
    return true;
}

}  // namespace zv
