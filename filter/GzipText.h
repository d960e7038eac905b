#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// Whether the bytes start as a gzip stream does.
bool IsGzip(std::string_view bytes);

// The bytes as one gzip stream (zlib, best compression); false with the reason.
bool GzipBytes(std::string_view bytes, std::string& out, std::string& error);

// The bytes of a whole gzip stream; false with the reason for a damaged or truncated stream,
// bytes after its end, or one that would grow past `maxSize` bytes (a few bytes can unpack to
// gigabytes).
bool GunzipBytes(std::string_view bytes, std::size_t maxSize, std::string& out,
                 std::string& error);

}  // namespace zv
