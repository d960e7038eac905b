#pragma once
#include <cstddef>

namespace zv {

// What one message may cost. Mail comes from strangers: past these bounds a part is skipped
// with its reason instead of being read.
struct MailLimits {
    int nMaxDepth = 32;                          // multiparts and forwarded messages inside each other
    int nMaxParts = 1000;                        // parts of every kind walked in one message
    std::size_t nMaxPartBytes = 32u << 20;       // decoded bytes of one part
    std::size_t nMaxMessageBytes = 64u << 20;    // decoded bytes of all image parts of a message
};

}  // namespace zv
