#pragma once
#include <optional>

#include "ByteView.h"
#include "ImageHeader.h"

namespace zv {

// The Netpbm family: PBM, PGM, PPM (plain and raw), PAM and PFM, with their text headers.
bool IsNetpbm(const CByteView& bytes);
std::optional<ImageExtent> ReadNetpbmExtent(const CByteView& bytes);

}  // namespace zv
