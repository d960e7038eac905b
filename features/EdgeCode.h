#pragma once
#include <array>
#include <cmath>
#include <cstdlib>

// Code of a pixel that is not an edge (also the code that no bin holds).
constexpr int kNotEdgeCode = 255;

// Orientation code of one gradient by the plain rule: m = trunc(sqrt(gx^2 + gy^2) + 0.5) with
// the squares in 32-bit integers; if m > magThreshold the code is
// 90 + trunc(atan(gy / gx) * 57.29577951307855 + 0.5), from 1 to 180; otherwise kNotEdgeCode.
// A zero gradient has no orientation and is never an edge.
int EdgeOrientationCode(int gx, int gy, int magThreshold);

// Orientation part of the rule alone, for a gradient known to be non-zero.
int OrientationCode(int gx, int gy);

// The edge test of EdgeOrientationCode without the square root: for a threshold t >= 0,
// m > t holds exactly when gx^2 + gy^2 > t (t + 1), since (t + 0.5)^2 is never an integer.
// Below 0 every non-zero gradient is an edge.
class CEdgeMagnitudeTest {
  public:
    explicit CEdgeMagnitudeTest(int magThreshold);
    // A gradient is an edge when its sum of squares exceeds this.
    long long SquareLimit() const { return m_squareLimit; }
    bool IsEdge(int gx, int gy) const {
        return static_cast<long long>(gx) * gx + static_cast<long long>(gy) * gy > m_squareLimit;
    }

  private:
    long long m_squareLimit;
};

// OrientationCode without atan: one division places gy/gx (or, for steep gradients, gx/-gy)
// in a cell of a fine grid, and the code follows from the tangents of the code boundaries that
// fall in that cell. Within a guard band around a boundary the plain rule decides, so the
// result is the plain rule's for every gradient.
class CEdgeOrientationTable {
  public:
    static const CEdgeOrientationTable& Instance();

    // gx, gy not both 0.
    int Code(int gx, int gy) const {
        if (gx == 0) return gy > 0 ? 180 : 1;
        double ratio;
        const Cell* cells;
        if (std::abs(gy) <= std::abs(gx)) {
            ratio = static_cast<double>(gy) / gx;
            cells = m_flat.data();
        } else {
            ratio = static_cast<double>(gx) / -gy;
            cells = m_steep.data();
        }
        const Cell& cell = cells[static_cast<int>((ratio + 1.0) * kHalfCells)];
        if (std::fabs(ratio - cell.lower) < kGuard || std::fabs(ratio - cell.upper) < kGuard)
            return OrientationCode(gx, gy);
        return cell.base + (ratio >= cell.lower) + (ratio >= cell.upper);
    }

  private:
    struct Cell {
        double lower;  // boundaries inside the cell, infinity when absent
        double upper;
        int base;  // code at the cell's low end
    };
    static constexpr int kHalfCells = 128;
    static constexpr double kGuard = 1e-9;

    CEdgeOrientationTable();
    static void FillCells(bool steep, std::array<Cell, 2 * kHalfCells + 1>& cells);

    // Flat: |gy| <= |gx|, ratio gy/gx in [-1, 1]. Steep: ratio gx/-gy in (-1, 1), which orders
    // the codes upwards on either side of 0 (180 just left of 0, 1 just right of it).
    std::array<Cell, 2 * kHalfCells + 1> m_flat{};
    std::array<Cell, 2 * kHalfCells + 1> m_steep{};
};
