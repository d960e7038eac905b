/*
 * Lists the instruction levels a test can loop over on this CPU and gives each a printable name.
 */
#pragma once
#include <string>
#include <vector>

#include "features/CpuFeatures.h"

// Every instruction level this machine can run, scalar first.
inline std::vector<SimdLevel> RunnableSimdLevels() {
    std::vector<SimdLevel> levels;
    // Counts up from 0, so the enumerators must be numbered without gaps and in rising order.
    for (int level = 0; level <= static_cast<int>(CpuSimdLevel()); ++level)
        levels.push_back(static_cast<SimdLevel>(level));
    return levels;
}

inline std::string SimdName(SimdLevel level) {
    switch (level) {
        case SimdLevel::kScalar:
            return "scalar";
        case SimdLevel::kAvx2:
            return "AVX2";
        case SimdLevel::kAvx512:
            return "AVX-512";
    }
    return "?";
}
