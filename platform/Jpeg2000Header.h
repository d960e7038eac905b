#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// JPEG 2000, as a bare codestream or in the JP2 container: the image area of the codestream's
// size marker, which is what the decoder allocates (the container's own header may differ).
bool IsJpeg2000(const CByteView& bytes);
std::optional<ImageExtent> ReadJpeg2000Extent(const CByteView& bytes);

}  // namespace zv
