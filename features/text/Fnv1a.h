#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// 64-bit FNV-1a over bytes: identifies a file's content in the OCR cache. Not a guard against
// crafted collisions, which would cost the one who crafts them a wrong feature row only.
std::uint64_t Fnv1aHash(std::string_view bytes);

// Sixteen lower-case hexadecimal digits.
std::string HashText(std::uint64_t hash);

}  // namespace zv
