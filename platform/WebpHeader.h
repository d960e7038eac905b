#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// WebP in its RIFF container: the lossy (VP8), lossless (VP8L) and extended (VP8X) kinds;
// the extended kind's canvas is the size decoded.
bool IsWebp(const CByteView& bytes);
std::optional<ImageExtent> ReadWebpExtent(const CByteView& bytes);

}  // namespace zv
