#include "HeaderInsert.h"

#include <algorithm>
#include <cctype>

namespace zv {
namespace {

constexpr std::string_view kIncoming = "-Incoming";

std::string_view EndingOf(std::string_view message, std::size_t lineStart) {
    const std::size_t newline = message.find('\n', lineStart);
    if (newline == std::string_view::npos) return {};
    return newline > lineStart && message[newline - 1] == '\r' ? "\r\n" : "\n";
}

bool StartsWithOurName(std::string_view line) {
    return line.size() >= kOurHeaderPrefix.size() &&
           std::equal(kOurHeaderPrefix.begin(), kOurHeaderPrefix.end(), line.begin(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

HeaderInsertion FindHeaderInsertion(std::string_view message) {
    HeaderInsertion at;
    const std::string_view first = EndingOf(message, 0);
    if (first.empty()) return at;
    at.ending = first;
    if (message.rfind("From ", 0) == 0) {
        at.offset = message.find('\n') + 1;
        // The header's own lines decide; the envelope line only when nothing follows it.
        if (const std::string_view next = EndingOf(message, at.offset); !next.empty())
            at.ending = next;
    }
    return at;
}

std::size_t FindHeaderEnd(std::string_view message, std::size_t from) {
    for (std::size_t line = from; line < message.size();) {
        if (message.compare(line, 1, "\n") == 0 || message.compare(line, 2, "\r\n") == 0)
            return line;
        const std::size_t newline = message.find('\n', line);
        if (newline == std::string_view::npos) break;
        line = newline + 1;
    }
    return message.size();
}

std::string RenameIncomingHeaders(std::string_view header) {
    std::string renamed;
    renamed.reserve(header.size());
    for (std::size_t line = 0; line < header.size();) {
        const std::size_t newline = header.find('\n', line);
        const std::size_t next = newline == std::string_view::npos ? header.size() : newline + 1;
        const std::string_view text = header.substr(line, next - line);
        if (StartsWithOurName(text)) {
            renamed += text.substr(0, kOurHeaderPrefix.size());
            renamed += kIncoming;
            renamed += text.substr(kOurHeaderPrefix.size());
        } else {
            renamed += text;
        }
        line = next;
    }
    return renamed;
}

std::string HeaderSafeText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            safe += ' ';
        else
            safe += byte < 0x80 ? c : '?';
    }
    return safe;
}

}  // namespace zv
