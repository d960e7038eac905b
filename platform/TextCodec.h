#pragma once
#include <string>
#include <string_view>

namespace zv {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToNarrow(std::u16string_view wide);

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string ToWide(std::string_view narrow);

}  // namespace zv
