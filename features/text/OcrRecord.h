#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/text/OcrResult.h"

// One cache entry: what was read from a file's content under one engine signature.
struct COcrRecord {
    std::string m_strSignature;
    std::uint64_t m_nContentHash = 0;
    COcrResult m_result;
};

// The entry as text, one word a line; ends with a closing line so that a cut file is known.
std::string FormatOcrRecord(const COcrRecord& record);

// The entry back, or nothing when the text is not a whole, well-formed entry.
std::optional<COcrRecord> ParseOcrRecord(std::string_view text);
