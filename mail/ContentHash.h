#pragma once
#include <string>
#include <vector>

namespace zv {

// The first 32 hexadecimal digits of the bytes' SHA-256: the same name for the same image,
// whichever message it came in.
std::string ContentHash(const std::vector<unsigned char>& bytes);

}  // namespace zv
