// Fuzzes the image loader: no bytes may end the process, and what it returns must agree with
// its status.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ImageLoader.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Big enough for every path of the decoders, small enough to keep each run quick.
const zv::LoaderOptions kOptions{4'000'000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    const zv::LoadResult result = zv::DecodeImageBytes(bytes, kOptions);
    const bool hasImage =
        result.status == zv::LoadStatus::kLoaded || result.status == zv::LoadStatus::kDamaged;
    Check(result.HasImage() == hasImage);
    Check(result.status == zv::LoadStatus::kLoaded || !result.reason.empty());
    if (hasImage) {
        Check(result.image.type() == CV_8UC3);
        Check(static_cast<std::int64_t>(result.image.total()) <= kOptions.nMaxPixels);
    }
    return 0;
}
