#include "MessageCollect.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "MessageBounds.h"
#include "MessageImages.h"
#include "MessageParse.h"
#include "platform/ImageLoader.h"

namespace zv {
namespace {

// Large images put first must not spend the message's pixel budget and time before the
// others.
std::vector<MailImage> SmallestFirst(std::vector<MailImage> images) {
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::int64_t pixels = HeaderPixelCount(images[i].bytes);
        order.emplace_back(pixels > 0 ? pixels : kMaxPixelLimit, i);
    }
    std::stable_sort(order.begin(), order.end());
    std::vector<MailImage> sorted;
    sorted.reserve(images.size());
    for (const auto& [pixels, i] : order) sorted.push_back(std::move(images[i]));
    return sorted;
}

}  // namespace

CollectedImages CollectMessageImages(const std::string& message, const MailLimits& limits) {
    CollectedImages collected;
    // Counted on the raw bytes first: the parser's tree of a header or part flood would cost
    // many times the message.
    const MessageBounds bounds = CheckMessageBounds(message, limits);
    if (bounds.bRefused) {
        collected.reason = bounds.reason;
        return collected;
    }
    auto parsed =
        ParseMessageBytes(std::string_view(message).substr(0, bounds.nKeepBytes), collected.reason);
    if (!parsed) return collected;
    collected.bParsed = true;
    std::vector<MailImage> images;
    const MessageScan scan = FindMessageImages(
        parsed.get(), limits, [&](MailImage& image) { images.push_back(std::move(image)); });
    collected.messageId = scan.messageId;
    parsed.reset();
    collected.images = SmallestFirst(std::move(images));
    for (const SkippedPart& part : scan.skipped)
        if (part.bImageLike) collected.notJudged.push_back("part " + part.part + ": " + part.reason);
    if (bounds.bCut) collected.notJudged.push_back(bounds.reason);
    return collected;
}

}  // namespace zv
