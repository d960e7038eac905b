#pragma once
#include <cstdint>
#include <iterator>

// SplitMix64 with integer-only draws, so a seed gives the same images with every compiler and
// standard library (the distributions of <random> are implementation-defined).
class CPrng {
  public:
    explicit CPrng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (0 when n <= 0); the bias of the modulo is far below anything visible.
    int Below(int n) {
        return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n));
    }
    // low .. high, both included.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int chance) { return Below(100) < chance; }
    // Uniform in [0, 1) from the top 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Real(double low, double high) { return low + (high - low) * Unit(); }

    template <typename Container>
    const auto& Pick(const Container& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(std::size(items))))];
    }

  private:
    std::uint64_t m_state;
};
