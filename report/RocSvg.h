#pragma once
#include <string>
#include <vector>

#include "RocCurve.h"

// One curve to draw, with its colour and its decision point at threshold 0.5.
struct RocSeries {
    std::string name;
    std::string colour;  // CSS colour
    RocCurve curve;
    std::optional<RocPoint> decision;
    bool rule = false;  // the workbench's own rule: its point is drawn larger and labelled
    std::string ruleLabel = "rule: both > 0.5";  // that label
};

// A self-contained SVG plot of the curves: axes, grid, chance diagonal, the curves, their
// decision points and a legend with each AUC.
std::string RenderRocSvg(const std::vector<RocSeries>& series);
