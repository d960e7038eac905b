#include "Jpeg2000Header.h"

namespace zv {
namespace {

const char kJp2Signature[] = "\x00\x00\x00\x0CjP  \r\n\x87\n";
const char kCodestreamStart[] = "\xFF\x4F\xFF\x51";  // start of codestream, size marker

// The size marker's image area: the reference grid's extent less the image's offset in it.
std::optional<ImageExtent> ReadCodestreamExtent(const CByteView& codestream) {
    if (!codestream.StartsWith(kCodestreamStart, 4) || !codestream.Has(8, 16)) return std::nullopt;
    const std::int64_t width = std::int64_t{codestream.Be32(8)} - codestream.Be32(16);
    const std::int64_t height = std::int64_t{codestream.Be32(12)} - codestream.Be32(20);
    return PositiveExtent(width, height);
}

// The codestream box of a JP2 file, walked box by box from the start.
std::optional<ImageExtent> ReadJp2Extent(const CByteView& bytes) {
    std::size_t at = 0;
    while (bytes.Has(at, 8)) {
        std::uint64_t length = bytes.Be32(at);
        std::size_t header = 8;
        if (length == 1) {  // a 64-bit length follows the type
            length = bytes.Big(at + 8, 8);
            header = 16;
        } else if (length == 0) {  // the box runs to the end of the file
            length = bytes.Size() - at;
        }
        if (bytes.StartsWith("jp2c", 4, at + 4))
            return ReadCodestreamExtent(bytes.From(at + header));
        if (length < header || length > bytes.Size() - at) return std::nullopt;
        at += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

}  // namespace

bool IsJpeg2000(const CByteView& bytes) {
    return bytes.StartsWith(kJp2Signature, 12) || bytes.StartsWith(kCodestreamStart, 4);
}

std::optional<ImageExtent> ReadJpeg2000Extent(const CByteView& bytes) {
    return bytes.StartsWith(kCodestreamStart, 4) ? ReadCodestreamExtent(bytes)
                                                 : ReadJp2Extent(bytes);
}

}  // namespace zv
