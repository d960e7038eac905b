#pragma once
#include <ctime>
#include <string>

namespace zv {

// Local time as "Mon, Jan 07, 2008, 09: 05: 03", in the POSIX locale whatever the user's;
// empty when the time cannot be converted.
std::string FormatTimeStamp(std::time_t time);

// The current time in UTC as ISO 8601, "2026-12-18T08:00:00Z", as files record it.
std::string UtcNowIso();

}  // namespace zv
