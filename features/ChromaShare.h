#pragma once
#include <array>
#include <cstdint>

// Share of one channel value in the channel sum, scaled to 0..255 and rounded half up:
// trunc(255 * value / sum + 0.5) in double; 0 when sum is 0.
int ChromaShare(int value, int sum);

// The same rounded share by multiplication with a per-sum reciprocal instead of a division.
// floor((510 v + s) / (2 s)) equals the rounded share for every 0 <= v <= s <= 765, and a
// 32-bit fixed-point reciprocal of 2s reproduces that floor exactly over this range.
class CChromaShareTable {
  public:
    static constexpr int kMaxSum = 3 * 255;

    CChromaShareTable();

    // value <= sum <= kMaxSum.
    int Share(int value, int sum) const {
        const std::uint64_t numerator = 510u * static_cast<std::uint32_t>(value) + sum;
        return static_cast<int>((numerator * m_reciprocal[sum]) >> 32);
    }

    static const CChromaShareTable& Instance();

  private:
    std::array<std::uint64_t, kMaxSum + 1> m_reciprocal{};
};
