#include "features/EdgeCode.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Degrees per radian as the feature has always used it (not quite 180 / pi).
constexpr double kDegreesPerRadian = 57.29577951307855;

int CodeOfAngle(double degrees) {
    return 90 + static_cast<int>(std::trunc(degrees + 0.5));
}

// Angle in degrees of a gradient whose cell ratio is given.
double AngleOfRatio(bool steep, double ratio) {
    const double a = std::atan(ratio) * kDegreesPerRadian;
    if (!steep) return a;
    return ratio < 0 ? 90.0 + a : -90.0 + a;
}

// Ratios at which the code changes: the code steps where angle + 0.5 crosses a non-zero integer.
std::vector<double> BoundaryRatios(bool steep) {
    std::vector<double> ratios;
    for (int n = -89; n <= 90; ++n) {
        if (n == 0) continue;
        const double angle = n - 0.5;
        if (!steep && angle > -45.0 && angle < 45.0) {
            ratios.push_back(std::tan(angle / kDegreesPerRadian));
        } else if (steep && angle > 45.0) {
            ratios.push_back(std::tan((angle - 90.0) / kDegreesPerRadian));
        } else if (steep && angle < -45.0) {
            ratios.push_back(std::tan((angle + 90.0) / kDegreesPerRadian));
        }
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

}  // namespace

int OrientationCode(int gx, int gy) {
    // gx == 0 gives +-infinity and so +-90 degrees.
    return CodeOfAngle(std::atan(static_cast<double>(gy) / gx) * kDegreesPerRadian);
}

int EdgeOrientationCode(int gx, int gy, int magThreshold) {
    const std::uint32_t squares =
        static_cast<std::uint32_t>(gx * gx) + static_cast<std::uint32_t>(gy * gy);
    const int magnitude =
        static_cast<int>(std::trunc(std::sqrt(static_cast<double>(squares)) + 0.5));
    if (magnitude <= magThreshold || (gx == 0 && gy == 0)) return kNotEdgeCode;
    return OrientationCode(gx, gy);
}

CEdgeMagnitudeTest::CEdgeMagnitudeTest(int magThreshold)
    : m_squareLimit(
          magThreshold < 0 ? 0 : static_cast<long long>(magThreshold) * (magThreshold + 1LL)) {}

const CEdgeOrientationTable& CEdgeOrientationTable::Instance() {
    static const CEdgeOrientationTable table;
    return table;
}

CEdgeOrientationTable::CEdgeOrientationTable() {
    FillCells(false, m_flat);
    FillCells(true, m_steep);
}

void CEdgeOrientationTable::FillCells(bool steep, std::array<Cell, 2 * kHalfCells + 1>& cells) {
    const std::vector<double> boundaries = BoundaryRatios(steep);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        const double low = -1.0 + static_cast<double>(i) / kHalfCells;
        const double high = low + 1.0 / kHalfCells;
        Cell cell{kInf, kInf, CodeOfAngle(AngleOfRatio(steep, low))};
        // Boundaries lie at least tan(1 degree) apart and a cell is narrower than that, so a cell
        // holds at most one; the second slot is kept for safety.
        for (const double b : boundaries) {
            if (b <= low || b >= high) continue;
            if (cell.lower == kInf) {
                cell.lower = b;
            } else {
                cell.upper = b;
            }
        }
        cells[i] = cell;
    }
}
