#pragma once
#include <string>
#include <vector>

#include "report/EvaluationRecord.h"

// A tested sample with the decision the workbench would record for these probabilities.
inline CEvaluatedSample Sample(int index, int label, float colour, float gradient, int fold = 0) {
    CEvaluatedSample s;
    s.index = index;
    s.file = "s" + std::to_string(index) + ".jpg";
    s.label = label;
    s.colour = colour;
    s.gradient = gradient;
    s.decision = colour > 0.5f && gradient > 0.5f ? 1.0f : -1.0f;
    s.fold = fold;
    return s;
}

// Splits CSV text into records of fields (RFC 4180: quoted fields, doubled quotes, CRLF).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);
