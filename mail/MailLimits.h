#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zv {

// What one message may cost. Mail comes from strangers: past these bounds a part is skipped
// with its reason instead of being read.
struct MailLimits {
    int nMaxDepth = 32;                     // multiparts and forwarded messages inside each other
    int nMaxParts = 1000;                   // parts of every kind walked in one message
    std::size_t nMaxPartBytes = 32u << 20;  // decoded bytes of one part
    std::size_t nMaxMessageBytes = 64u << 20;  // decoded bytes of all image parts of a message
    // Checked on the raw message before it is parsed (MessageBounds.h): the parser's tree costs
    // many times the bytes of a header or of an empty part.
    std::size_t nMaxMessageSize = std::size_t{128} << 20;  // raw bytes of one message
    std::size_t nMaxHeaderBytes = 1u << 20;                // raw bytes of one header block
    std::size_t nMaxHeaderTotal = 4u << 20;  // raw bytes of all header blocks of a message
    int nMaxHeaderFields = 10'000;           // header fields of all header blocks of a message
    // Judging a message's images, one at a time: the pixels decoded for all of them, the bytes
    // one decode may take (as its header tells), and the time after which the images left are
    // not judged.
    std::int64_t nMaxMessagePixels = 100'000'000;
    std::int64_t nMaxDecodeBytes = std::int64_t{192} << 20;
    std::chrono::milliseconds deadline{10'000};
};

}  // namespace zv
