#pragma once
#include <cstdint>

namespace zv {

// Milliseconds since an arbitrary start; wraps like a 32-bit counter.
std::uint32_t GetTickMs();

// Processor time of the calling thread in milliseconds: a deadline on it holds whatever else
// the machine is doing.
double ThreadCpuMs();

// Seconds between two tick readings, taking wrap-around into account.
inline double TickSeconds(std::uint32_t start, std::uint32_t end) {
    return static_cast<std::uint32_t>(end - start) / 1000.0;
}

}  // namespace zv
