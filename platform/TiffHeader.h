#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// TIFF, classic and BigTIFF, either byte order: the size of the first image, which is the one
// decoded.
bool IsTiff(const CByteView& bytes);
std::optional<ImageExtent> ReadTiffExtent(const CByteView& bytes);

}  // namespace zv
