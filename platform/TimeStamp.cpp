/*
 * Writes times as text: a given time in local time, and the current time in UTC.
 */
#include "TimeStamp.h"

#include <locale.h>

#include <chrono>

namespace zv {

std::string FormatTimeStamp(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    // The locale goes to strftime_l as an argument, so the process's own locale stays untouched
    // while day and month names come out in English.
    locale_t posix = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (posix == static_cast<locale_t>(nullptr)) return {};
    char buffer[128];
    const std::size_t n =
        strftime_l(buffer, sizeof buffer, "%a, %b %d, %Y, %H: %M: %S", &local, posix);
    freelocale(posix);
    return std::string(buffer, n);
}

std::string UtcNowIso() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) ? text : "";
}

}  // namespace zv
