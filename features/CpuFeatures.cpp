/*
 * Picks the widest vector level whose instruction extensions the processor all reports, testing
 * from widest to narrowest.
 */
#include "features/CpuFeatures.h"

SimdLevel CpuSimdLevel() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const SimdLevel level = [] {
        // All four are required because Avx512Bins is compiled for all four.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
            return SimdLevel::kAvx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return SimdLevel::kAvx2;
        return SimdLevel::kScalar;
    }();
    return level;
#else
    return SimdLevel::kScalar;
#endif
}
