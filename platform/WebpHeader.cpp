#include "WebpHeader.h"

namespace zv {

bool IsWebp(const CByteView& bytes) {
    return bytes.StartsWith("RIFF", 4) && bytes.StartsWith("WEBP", 4, 8);
}

std::optional<ImageExtent> ReadWebpExtent(const CByteView& bytes) {
    // The first chunk follows the container's 12 bytes; its payload starts at 20.
    if (!bytes.Has(12, 18)) return std::nullopt;
    if (bytes.StartsWith("VP8X", 4, 12))
        return PositiveExtent(bytes.Little(24, 3) + 1, bytes.Little(27, 3) + 1);
    if (bytes.StartsWith("VP8L", 4, 12)) {
        if (bytes.At(20) != 0x2F) return std::nullopt;
        const std::uint32_t bits = bytes.Le32(21);
        return PositiveExtent((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (bytes.StartsWith("VP8 ", 4, 12)) {
        // A key frame's three-byte tag, the start code, then 14-bit sides with 2 scale bits.
        if (!bytes.StartsWith("\x9D\x01\x2A", 3, 23)) return std::nullopt;
        return PositiveExtent(bytes.Le16(26) & 0x3FFF, bytes.Le16(28) & 0x3FFF);
    }
    return std::nullopt;
}

}  // namespace zv
