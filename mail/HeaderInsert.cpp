/*
 * Works on the raw message by offsets, without parsing it: finds where a header line goes and how
 * it ends, where the header stops, and which lines bear the prefix. The offsets returned never
 * pass the message's size, so a caller can slice with them.
 */
#include "HeaderInsert.h"

#include <algorithm>
#include <cctype>

namespace zv {
namespace {

// Empty when no newline follows. Without the lineStart test, a message that begins with '\n' would
// be read one byte before its start.
std::string_view EndingOf(std::string_view message, std::size_t lineStart) {
    const std::size_t newline = message.find('\n', lineStart);
    if (newline == std::string_view::npos) return {};
    return newline > lineStart && message[newline - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

HeaderInsertion FindHeaderInsertion(std::string_view message) {
    HeaderInsertion at;
    const std::string_view first = EndingOf(message, 0);
    if (first.empty()) return at;
    at.ending = first;
    if (message.rfind("From ", 0) == 0) {
        // A non-empty first ending proves there is a newline, so find cannot fail here.
        at.offset = message.find('\n') + 1;
        // The header's own lines decide; the envelope line only when nothing follows it.
        if (const std::string_view next = EndingOf(message, at.offset); !next.empty())
            at.ending = next;
    }
    return at;
}

std::size_t FindHeaderEnd(std::string_view message, std::size_t from) {
    for (std::size_t line = from; line < message.size(); line = NextLine(message, line))
        if (message.compare(line, 1, "\n") == 0 || message.compare(line, 2, "\r\n") == 0)
            return line;
    return message.size();
}

bool IsUnderOurName(std::string_view text) {
    return text.size() >= kOurHeaderPrefix.size() &&
           std::equal(kOurHeaderPrefix.begin(), kOurHeaderPrefix.end(), text.begin(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::size_t NextLine(std::string_view message, std::size_t line) {
    const std::size_t newline = message.find('\n', line);
    return newline == std::string_view::npos ? message.size() : newline + 1;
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
