#include "HdrHeader.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>

namespace zv {
namespace {

bool IsAxis(const std::string& word) {
    return word.size() == 2 && (word[0] == '-' || word[0] == '+') &&
           (word[1] == 'X' || word[1] == 'Y');
}

std::int64_t Side(const std::string& word) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() ? value : 0;
}

}  // namespace

bool IsHdr(const CByteView& bytes) {
    return bytes.StartsWith("#?RGBE", 6) || bytes.StartsWith("#?RADIANCE", 10);
}

std::optional<ImageExtent> ReadHdrExtent(const CByteView& bytes) {
    // The header's lines end with a blank one; the resolution line follows, as "-Y 480 +X 640"
    // for the usual orientation and with the axes swapped for the others.
    const std::string text(reinterpret_cast<const char*>(bytes.Data()),
                           std::min<std::size_t>(bytes.Size(), 64 * 1024));
    const std::size_t blank = text.find("\n\n");
    if (blank == std::string::npos) return std::nullopt;
    std::istringstream line(text.substr(blank + 2, text.find('\n', blank + 2) - blank - 2));
    std::string axis1, first, axis2, second;
    line >> axis1 >> first >> axis2 >> second;
    if (!IsAxis(axis1) || !IsAxis(axis2) || axis1[1] == axis2[1]) return std::nullopt;
    return axis1[1] == 'Y' ? PositiveExtent(Side(second), Side(first))
                           : PositiveExtent(Side(first), Side(second));
}

}  // namespace zv
