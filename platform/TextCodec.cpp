/*
 * Converts between UTF-8 and UTF-16 one code point at a time, in two pairs of functions. ToWide
 * and ToNarrow put U+FFFD where the input cannot be decoded. PathToWide and PathToNarrow instead
 * carry each undecodable byte as a lone low surrogate and turn it back. Both directions to UTF-16
 * decode through DecodeUtf8, and PathToNarrow hands the text between escaped bytes to ToNarrow.
 */
#include "TextCodec.h"

namespace zv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D, and its lower
        // ten, 0x200, give 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

constexpr char32_t kEscapeBase = 0xDC00;

// Decodes one UTF-8 sequence at s[i]; advances i. Rejects overlong forms and surrogates.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is left unread, so decoding resumes at it: ToWide turns
        // C3 41 into U+FFFD and then "A".
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // The minimum for each length catches overlong forms: C0 80 yields 0, which is below 0x80.
    // Refusing surrogates also keeps decoded text from colliding with the escapes of PathToWide.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// A byte below 0x80 decodes as itself, so escapes start at U+DC80. A lone U+DC41 is therefore no
// escape, and ToNarrow replaces it.
bool IsEscapedByte(char32_t cp) {
    return cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF;
}

}  // namespace

std::u16string PathToWide(std::string_view narrow) {
    std::u16string out;
    // One unit per byte is enough: four bytes give at most two units, and an escaped byte gives
    // one.
    out.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size();) {
        std::size_t next = i;
        const char32_t cp = DecodeUtf8(narrow, next);
        // A replacement decoded from anything but its own three bytes marks a bad sequence:
        // escape its first byte only and go on with the next.
        const bool bad = cp == kReplacement && narrow.substr(i, next - i) != "\xEF\xBF\xBD";
        if (bad) {
            // The byte 0xFF becomes U+DCFF. Stepping one byte only lets the bytes after it be
            // decoded, or escaped, on their own.
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(narrow[i]));
            ++i;
        } else {
            AppendUtf16(out, cp);
            i = next;
        }
    }
    return out;
}

std::string PathToNarrow(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    std::size_t start = 0;
    // The extra round at i == wide.size() writes the text after the last escaped byte.
    for (std::size_t i = 0; i <= wide.size(); ++i) {
        // The low half of a surrogate pair is a character, not an escaped byte.
        const bool paired = i > 0 && wide[i - 1] >= 0xD800 && wide[i - 1] <= 0xDBFF;
        if (i < wide.size() && (!IsEscapedByte(wide[i]) || paired)) continue;
        out += ToNarrow(wide.substr(start, i - start));
        if (i < wide.size()) out += static_cast<char>(wide[i] - kEscapeBase);
        start = i + 1;
    }
    return out;
}

std::string ToNarrow(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string ToWide(std::string_view narrow) {
    std::u16string out;
    out.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size();) AppendUtf16(out, DecodeUtf8(narrow, i));
    return out;
}

}  // namespace zv
