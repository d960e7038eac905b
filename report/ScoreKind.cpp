/*
 * Gives each kind of score its ranking value, its blocking decision and its display name. Ranking
 * and deciding are separate: ScoreOf prefers the scores a sample carries, while Blocks goes by the
 * probabilities or the recorded decision.
 */
#include "ScoreKind.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EvaluationRecord.h"

float ScoreOf(const CEvaluatedSample& sample, ScoreKind kind) {
    // Handled before the trees' scores, which say nothing about another learner. A missing score
    // becomes NaN.
    if (kind == ScoreKind::kLearner)
        return sample.learnerScore ? static_cast<float>(*sample.learnerScore)
                                   : std::numeric_limits<float>::quiet_NaN();
    if (sample.bHasScores) {
        const double colour = sample.colourScore, gradient = sample.gradientScore;
        switch (kind) {
            case ScoreKind::kColour:
                return static_cast<float>(colour);
            case ScoreKind::kGradient:
                return static_cast<float>(gradient);
            case ScoreKind::kCombined:
            case ScoreKind::kLearner:
                break;
        }
        // Tested first because std::min depends on argument order with NaN: min(0.7, NaN) gives
        // 0.7, hiding the missing half.
        if (std::isnan(colour) || std::isnan(gradient))
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(std::min(colour, gradient));
    }
    switch (kind) {
        case ScoreKind::kColour:
            return sample.colour;
        case ScoreKind::kGradient:
            return sample.gradient;
        case ScoreKind::kCombined:
        case ScoreKind::kLearner:
            break;
    }
    // A NaN from either tree never passes the rule's test, so it must not vanish in min().
    if (std::isnan(sample.colour) || std::isnan(sample.gradient))
        return std::numeric_limits<float>::quiet_NaN();
    return std::min(sample.colour, sample.gradient);
}

bool Blocks(const CEvaluatedSample& sample, ScoreKind kind) {
    if (kind == ScoreKind::kCombined || kind == ScoreKind::kLearner) return sample.IsBlocked();
    // A NaN probability compares false, so it does not block.
    return (kind == ScoreKind::kColour ? sample.colour : sample.gradient) > kDecisionThreshold;
}

const char* ScoreName(ScoreKind kind) {
    switch (kind) {
        case ScoreKind::kColour:
            return "Colour";
        case ScoreKind::kGradient:
            return "Gradient";
        case ScoreKind::kCombined:
            break;
        case ScoreKind::kLearner:
            return "the deciding learner";
    }
    return "min(colour, gradient)";
}
