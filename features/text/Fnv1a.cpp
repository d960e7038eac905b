/*
 * Hashes bytes with 64-bit FNV-1a and writes a hash as fixed-width text.
 */
#include "Fnv1a.h"

#include <cstdio>

namespace zv {

std::uint64_t Fnv1aHash(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV offset basis
    for (const char c : bytes) {
        // Without the cast, a negative char would sign-extend and flip the upper bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;  // FNV prime
    }
    return hash;
}

std::string HashText(std::uint64_t hash) {
    // Sixteen digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace zv
