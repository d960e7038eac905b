#include "WebpHeader.h"

namespace zv {
namespace {

// A lossless bitstream: its signature byte, then 14-bit sides less one and a zero version.
bool IsLossless(const CByteView& stream) {
    return stream.Has(0, 5) && stream.At(0) == 0x2F && (stream.At(4) >> 5) == 0;
}

std::optional<ImageExtent> LosslessExtent(const CByteView& stream) {
    const std::uint32_t bits = stream.Le32(1);
    return PositiveExtent((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
}

// A lossy key frame: a three-byte tag whose lowest bit is 0, the start code, then 14-bit
// sides with two scaling bits each.
bool IsLossyKeyFrame(const CByteView& stream) {
    return stream.Has(0, 10) && (stream.At(0) & 1) == 0 && stream.StartsWith("\x9D\x01\x2A", 3, 3);
}

std::optional<ImageExtent> LossyExtent(const CByteView& stream) {
    return PositiveExtent(stream.Le16(6) & 0x3FFF, stream.Le16(8) & 0x3FFF);
}

bool IsContainer(const CByteView& bytes) {
    return bytes.StartsWith("RIFF", 4) && bytes.StartsWith("WEBP", 4, 8);
}

// OpenCV takes any buffer of 32 bytes or more that libwebp can read the features of: the RIFF
// container, and also a bare lossless or lossy bitstream.
constexpr std::size_t kSignatureSize = 32;

}  // namespace

bool IsWebp(const CByteView& bytes) {
    if (IsContainer(bytes)) return true;
    return bytes.Size() >= kSignatureSize && (IsLossless(bytes) || IsLossyKeyFrame(bytes));
}

std::optional<ImageExtent> ReadWebpExtent(const CByteView& bytes) {
    if (!IsContainer(bytes)) return IsLossless(bytes) ? LosslessExtent(bytes) : LossyExtent(bytes);
    // The first chunk follows the container's 12 bytes; its payload starts at 20. The extended
    // kind's canvas is the size decoded.
    const CByteView payload = bytes.From(20);
    if (bytes.StartsWith("VP8X", 4, 12) && payload.Has(0, 10))
        return PositiveExtent(payload.Little(4, 3) + 1, payload.Little(7, 3) + 1);
    if (bytes.StartsWith("VP8L", 4, 12) && IsLossless(payload)) return LosslessExtent(payload);
    if (bytes.StartsWith("VP8 ", 4, 12) && IsLossyKeyFrame(payload)) return LossyExtent(payload);
    return std::nullopt;
}

}  // namespace zv
