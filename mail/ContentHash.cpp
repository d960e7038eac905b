/*
 * Copies GLib's digest before freeing it and keeps the first 32 of its 64 digits.
 */
#include "ContentHash.h"

#include <glib.h>

namespace zv {

std::string ContentHash(const std::vector<unsigned char>& bytes) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
    std::string hex(digest);
    g_free(digest);
    return hex.substr(0, 32);
}

}  // namespace zv
