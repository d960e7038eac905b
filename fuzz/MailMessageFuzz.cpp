// Fuzzes the mail reader: no message may end the process or pass the bounds, every image it
// hands out must have decoded, and every part it skips must say why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/HeaderInsert.h"
#include "mail/MessageCollect.h"
#include "mail/MessageImages.h"
#include "mail/MessageParse.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Small bounds, so that each run stays quick whatever the input claims.
const zv::LoaderOptions kLoader{1'000'000};
const zv::MailLimits kLimits{8, 200, 1u << 20, 2u << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zv::HeaderInsertion at = zv::FindHeaderInsertion(bytes);
    Check(at.offset <= size);
    // The way in of classify-mail and the milter: bounded on the raw bytes, then parsed.
    const zv::CollectedImages collected = zv::CollectMessageImages(std::string(bytes), kLimits);
    Check(collected.bParsed || !collected.reason.empty());
    Check(collected.images.size() <= static_cast<std::size_t>(kLimits.nMaxParts));
    std::string error;
    auto message = zv::ParseMessageBytes(bytes, error);
    if (!message) {
        Check(!error.empty());
        return 0;
    }
    int images = 0;
    std::size_t total = 0;
    const zv::MessageScan scan =
        zv::ScanMessage(message.get(), kLimits, kLoader, [&](zv::MailImage& image) {
            ++images;
            total += image.bytes.size();
            Check(image.loaded.HasImage() && !image.extension.empty() && !image.part.empty());
            Check(image.bytes.size() <= kLimits.nMaxPartBytes);
        });
    Check(scan.nImages == images && total <= kLimits.nMaxMessageBytes);
    Check(static_cast<int>(scan.skipped.size()) + images <= kLimits.nMaxParts + 1);
    for (const zv::SkippedPart& part : scan.skipped) Check(!part.reason.empty());
    return 0;
}
