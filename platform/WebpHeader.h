#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// WebP: the RIFF container with a lossy (VP8), lossless (VP8L) or extended (VP8X) image, or a
// bare lossy or lossless bitstream, which OpenCV decodes as well.
bool IsWebp(const CByteView& bytes);
std::optional<ImageExtent> ReadWebpExtent(const CByteView& bytes);

}  // namespace zv
