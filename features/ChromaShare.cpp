/*
 * Computes rounded channel shares, directly in double or through a reciprocal table built once.
 */
#include "features/ChromaShare.h"

#include <cmath>

int ChromaShare(int value, int sum) {
    if (sum == 0) return 0;
    return static_cast<int>(std::trunc(255.0 * value / sum + 0.5));
}

CChromaShareTable::CChromaShareTable() {
    // ceil(2^32 / 2s); the zero entry makes a black pixel's shares 0.
    m_reciprocal[0] = 0;
    for (int sum = 1; sum <= kMaxSum; ++sum) {
        const std::uint64_t divisor = 2u * static_cast<std::uint64_t>(sum);
        // Adding divisor - 1 rounds up: sum 2 gives 2^30, so Share(1, 2) is (512 * 2^30) >> 32 =
        // 128.
        m_reciprocal[sum] = ((std::uint64_t{1} << 32) + divisor - 1) / divisor;
    }
}

const CChromaShareTable& CChromaShareTable::Instance() {
    static const CChromaShareTable table;
    return table;
}
