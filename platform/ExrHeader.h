#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// OpenEXR: the data window of the (first) header, which is what the decoder allocates.
bool IsExr(const CByteView& bytes);
std::optional<ImageExtent> ReadExrExtent(const CByteView& bytes);

}  // namespace zv
