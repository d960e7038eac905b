#include "TimeStamp.h"

#include <locale.h>

namespace zv {

std::string FormatTimeStamp(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    locale_t posix = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (posix == static_cast<locale_t>(nullptr)) return {};
    char buffer[128];
    const std::size_t n =
        strftime_l(buffer, sizeof buffer, "%a, %b %d, %Y, %H: %M: %S", &local, posix);
    freelocale(posix);
    return std::string(buffer, n);
}

}  // namespace zv
