#pragma once

// Widest vector instructions that the row kernels may use.
enum class SimdLevel { kScalar = 0, kAvx2 = 1, kAvx512 = 2 };

// What this processor (and operating system) runs; read once.
SimdLevel CpuSimdLevel();
