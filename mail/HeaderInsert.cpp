#include "HeaderInsert.h"

namespace zv {

HeaderInsertion FindHeaderInsertion(std::string_view message) {
    HeaderInsertion at;
    const std::size_t newline = message.find('\n');
    if (newline == std::string_view::npos) return at;
    if (newline > 0 && message[newline - 1] == '\r') at.ending = "\r\n";
    if (message.rfind("From ", 0) == 0) at.offset = newline + 1;
    return at;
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
