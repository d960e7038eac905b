#include "ScoreKind.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EvaluationRecord.h"

float ScoreOf(const CEvaluatedSample& sample, ScoreKind kind) {
    switch (kind) {
        case ScoreKind::kColour:
            return sample.colour;
        case ScoreKind::kGradient:
            return sample.gradient;
        case ScoreKind::kCombined:
            break;
    }
    // A NaN from either tree never passes the rule's test, so it must not vanish in min().
    if (std::isnan(sample.colour) || std::isnan(sample.gradient))
        return std::numeric_limits<float>::quiet_NaN();
    return std::min(sample.colour, sample.gradient);
}

bool Blocks(const CEvaluatedSample& sample, ScoreKind kind) {
    if (kind == ScoreKind::kCombined) return sample.IsBlocked();
    return ScoreOf(sample, kind) > kDecisionThreshold;
}

const char* ScoreName(ScoreKind kind) {
    switch (kind) {
        case ScoreKind::kColour:
            return "Colour";
        case ScoreKind::kGradient:
            return "Gradient";
        case ScoreKind::kCombined:
            break;
    }
    return "min(colour, gradient)";
}
