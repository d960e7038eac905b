/*
 * Sets GMime up behind a once flag, whichever thread asks first.
 */
#include "GMimeHandle.h"

#include <mutex>

namespace zv {

void EnsureGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

}  // namespace zv
