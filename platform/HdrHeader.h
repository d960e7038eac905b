#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// Radiance HDR (RGBE): text lines, a blank line, then the resolution line.
bool IsHdr(const CByteView& bytes);
std::optional<ImageExtent> ReadHdrExtent(const CByteView& bytes);

}  // namespace zv
