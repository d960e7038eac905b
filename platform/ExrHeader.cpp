#include "ExrHeader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zv {
namespace {

// A null-terminated name of at most 255 characters at `at`; empty when there is none.
std::string_view NameAt(const CByteView& bytes, std::size_t at) {
    if (!bytes.Has(at, 1)) return {};
    const std::size_t room = std::min<std::size_t>(bytes.Size() - at, 256);
    const void* end = std::memchr(bytes.Data() + at, 0, room);
    if (end == nullptr) return {};
    return {reinterpret_cast<const char*>(bytes.Data() + at),
            static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes.Data() - at)};
}

std::int64_t Signed32(const CByteView& bytes, std::size_t at) {
    return static_cast<std::int32_t>(bytes.Le32(at));
}

}  // namespace

bool IsExr(const CByteView& bytes) {
    return bytes.StartsWith("\x76\x2F\x31\x01", 4);
}

std::optional<ImageExtent> ReadExrExtent(const CByteView& bytes) {
    // After the magic number and the version, attributes: name, type name, size, value; an
    // empty name ends the header.
    std::size_t at = 8;
    while (bytes.Has(at, 1) && bytes.At(at) != 0) {
        const std::string_view name = NameAt(bytes, at);
        if (name.empty()) return std::nullopt;
        const std::string_view type = NameAt(bytes, at + name.size() + 1);
        if (type.empty()) return std::nullopt;
        const std::size_t value = at + name.size() + type.size() + 6;
        const std::uint32_t size = bytes.Le32(value - 4);
        if (!bytes.Has(value, size)) return std::nullopt;
        if (name == "dataWindow" && type == "box2i" && size == 16)
            return PositiveExtent(Signed32(bytes, value + 8) - Signed32(bytes, value) + 1,
                                  Signed32(bytes, value + 12) - Signed32(bytes, value + 4) + 1);
        at = value + size;
    }
    return std::nullopt;
}

}  // namespace zv
