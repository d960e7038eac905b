/*
 * Checks the function that turns one signed score into a positive and a negative probability,
 * handed back through two reference parameters: even odds at zero, the logistic curve of twice the
 * score in the working range, and fixed end values once the score's magnitude reaches 15.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classifier/ScoreToProbabilities.h"

namespace {

TEST(ScoreToProbabilitiesTest, ZeroScoreGivesEvenOdds) {
    float positive = 0.0f;
    float negative = 0.0f;
    ScoreToProbabilities(0.0f, positive, negative);
    EXPECT_EQ(positive, 0.5f);
    EXPECT_EQ(negative, 0.5f);
}

TEST(ScoreToProbabilitiesTest, FollowsTheLogisticOfTwiceTheScore) {
    // At 0.5493061, half the natural logarithm of 3, exp(-2 * score) is 1/3, so the positive side
    // is 0.75 and the negative side 0.25.
    for (const float score : {0.1f, -0.25f, 0.5493061f, 1.0f, -2.5f, 7.0f, -14.5f}) {
        SCOPED_TRACE(score);
        float positive = 0.0f;
        float negative = 0.0f;
        ScoreToProbabilities(score, positive, negative);
        EXPECT_FLOAT_EQ(positive, static_cast<float>(1.0 / (1.0 + std::exp(-2.0 * score))));
        EXPECT_FLOAT_EQ(negative, static_cast<float>(1.0 / (1.0 + std::exp(2.0 * score))));
    }
}

TEST(ScoreToProbabilitiesTest, ScoresBeyondFifteenAreClamped) {
    // At 15 the small side is exp(-30) rounded to float: it stays above 0, and no input,
    // however large, turns the pair into 0/1, infinity or NaN.
    const float tiny = static_cast<float>(std::exp(-30.0));
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float score : {15.0f, 15.5f, 100.0f, 1e30f, infinity}) {
        SCOPED_TRACE(score);
        float positive = 0.0f;
        float negative = 0.0f;
        ScoreToProbabilities(score, positive, negative);
        // Exact equality holds because 1 - exp(-30) lies closer to 1 than a float can tell apart.
        EXPECT_EQ(positive, 1.0f);
        EXPECT_EQ(negative, tiny);
        ScoreToProbabilities(-score, positive, negative);
        EXPECT_EQ(positive, tiny);
        EXPECT_EQ(negative, 1.0f);
    }
}

}  // namespace
