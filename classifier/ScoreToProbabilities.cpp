#include "classifier/ScoreToProbabilities.h"

#include <algorithm>
#include <cmath>

namespace {
// Beyond this the float result no longer changes, and exp stays finite in single precision.
constexpr float kScoreLimit = 15.0f;
}  // namespace

void ScoreToProbabilities(float score, float& positive, float& negative) {
    const float s = std::clamp(score, -kScoreLimit, kScoreLimit);
    // The exponentials are taken in double and only then rounded, as the stored models expect.
    const float a = static_cast<float>(std::exp(2.0 * s));
    const float b = static_cast<float>(std::exp(-2.0 * s));
    positive = a / (a + 1.0f);
    negative = b / (b + 1.0f);
}
