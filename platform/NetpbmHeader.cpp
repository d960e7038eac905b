/*
 * Recognises a Netpbm image by its first three bytes and takes width and height from its text
 * header, leaving the pixels alone. One cursor does the parsing: each call skips blanks and
 * comments, takes a token and stops just after it, so calls must follow the header's order. PAM
 * headers are searched by keyword; the other kinds give width, then height, right after the magic.
 */
#include "NetpbmHeader.h"

#include <cctype>
#include <limits>
#include <string>

namespace zv {
namespace {

bool IsSpace(unsigned char c) {
    return std::isspace(c) != 0;
}

// Reads the next decimal number of a text header, skipping blanks and "#" comments to the end
// of their line; empty when something else comes first or the number does not fit an int.
class CHeaderText {
  public:
    CHeaderText(const CByteView& bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

    std::optional<std::int64_t> Number() {
        SkipBlanks();
        if (!std::isdigit(Peek())) return std::nullopt;
        std::int64_t value = 0;
        while (m_at < m_bytes.Size() && std::isdigit(Peek())) {
            value = value * 10 + (Peek() - '0');
            // Tested after each digit, so value is at most 2147483647 before the next
            // multiplication and the 64-bit arithmetic cannot overflow; 2147483648 is refused at
            // its last digit.
            if (value > std::numeric_limits<int>::max()) return std::nullopt;
            ++m_at;
        }
        return value;
    }

    // The next word (letters, digits, underscores); empty at the end of the bytes.
    std::string Word() {
        SkipBlanks();
        std::string word;
        // Any byte but a blank belongs to the word, and a run longer than 64 bytes comes back in
        // pieces over several calls.
        while (m_at < m_bytes.Size() && !IsSpace(Peek()) && word.size() < 64)
            word += static_cast<char>(m_bytes.At(m_at++));
        return word;
    }

  private:
    unsigned char Peek() const { return m_bytes.At(m_at); }
    void SkipBlanks() {
        while (m_at < m_bytes.Size()) {
            if (Peek() == '#') {
                while (m_at < m_bytes.Size() && Peek() != '\n' && Peek() != '\r') ++m_at;
            } else if (IsSpace(Peek())) {
                ++m_at;
            } else {
                return;
            }
        }
    }

    const CByteView& m_bytes;
    std::size_t m_at;
};

std::optional<ImageExtent> ReadPamExtent(const CByteView& bytes) {
    CHeaderText text(bytes, 3);
    std::optional<std::int64_t> width, height;
    // Keywords may come in any order. The value of one not looked for takes a turn as a word
    // itself, so "DEPTH 3" uses two of the 64; the cap bounds the search when ENDHDR does not
    // come.
    for (int words = 0; words < 64; ++words) {
        const std::string word = text.Word();
        if (word.empty() || word == "ENDHDR") break;
        if (word == "WIDTH")
            width = text.Number();
        else if (word == "HEIGHT")
            height = text.Number();
    }
    if (!width || !height) return std::nullopt;
    return PositiveExtent(*width, *height);
}

}  // namespace

bool IsNetpbm(const CByteView& bytes) {
    const unsigned char kind = bytes.At(1);
    return bytes.Has(0, 3) && bytes.At(0) == 'P' && IsSpace(bytes.At(2)) &&
           ((kind >= '1' && kind <= '7') || kind == 'f' || kind == 'F');
}

std::optional<ImageExtent> ReadNetpbmExtent(const CByteView& bytes) {
    if (bytes.At(1) == '7') return ReadPamExtent(bytes);
    CHeaderText text(bytes, 2);
    const std::optional<std::int64_t> width = text.Number();
    const std::optional<std::int64_t> height = width ? text.Number() : std::nullopt;
    if (!width || !height) return std::nullopt;
    return PositiveExtent(*width, *height);
}

}  // namespace zv
