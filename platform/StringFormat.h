#pragma once
#include <cstddef>
#include <string>

namespace zv {

// printf-style formatting into a std::string.
std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A byte count in whole megabytes, for messages ("12 MB").
std::string MegaBytes(std::size_t bytes);

}  // namespace zv
