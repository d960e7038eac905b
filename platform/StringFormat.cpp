/*
 * Formats text in two passes, one to measure and one to print, so that no result is cut to a fixed
 * buffer.
 */
#include "StringFormat.h"

#include <cstdarg>
#include <cstdio>

namespace zv {

std::string StrPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up its argument list, so it gets the copy; a failed or empty format returns
    // an empty string.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    va_end(args);
    return out;
}

std::string MegaBytes(std::size_t bytes) {
    return StrPrintf("%.0f MB", static_cast<double>(bytes) / (1 << 20));
}

}  // namespace zv
