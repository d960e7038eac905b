#pragma once
#include <string>
#include <vector>

#include "MailImage.h"
#include "MailLimits.h"

namespace zv {

// The image parts of one message held in memory, ready to be judged one at a time: bounded on
// the raw bytes, parsed, and ordered smallest first by the pixels their headers state.
struct CollectedImages {
    bool bParsed = false;   // false: nothing to judge, `reason` says why
    std::string reason;
    std::string messageId;  // as its header gives it; empty when it has none
    std::vector<MailImage> images;  // undecoded
    // Parts that will not be judged ("part 2: <why>"), and the rest of a message cut at a
    // limit, in the order the verdict names them after the images.
    std::vector<std::string> notJudged;
};

CollectedImages CollectMessageImages(const std::string& message, const MailLimits& limits);

}  // namespace zv
