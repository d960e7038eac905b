#pragma once
#include <string>
#include <string_view>

namespace zv {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToNarrow(std::u16string_view wide);

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string ToWide(std::string_view narrow);

// File names are bytes, not always UTF-8. These keep every name losslessly: a byte that is not
// part of a valid UTF-8 sequence becomes the lone surrogate U+DC00 + byte and turns back into
// that byte, so a name read from a folder opens the same file again.
std::u16string PathToWide(std::string_view narrow);
std::string PathToNarrow(std::u16string_view wide);

}  // namespace zv
