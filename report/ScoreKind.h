#pragma once
#include <array>

struct CEvaluatedSample;

// The three scores a sample is judged by: each tree's positive probability, and their
// combination min(colour, gradient), which the workbench's rule compares with 0.5. kLearner,
// not among kScoreKinds, is the score of the learner that decided, when another did.
enum class ScoreKind { kColour, kGradient, kCombined, kLearner };

constexpr std::array<ScoreKind, 3> kScoreKinds = {ScoreKind::kColour, ScoreKind::kGradient,
                                                  ScoreKind::kCombined};

// The threshold of every decision: spam when the score is strictly greater.
constexpr float kDecisionThreshold = 0.5f;

// The value that ranks samples for a kind: each tree's unclamped score (the smaller of the two
// for the combination) when the sample carries them, else the probabilities.
float ScoreOf(const CEvaluatedSample& sample, ScoreKind kind);

// Whether the decision of that kind blocks the sample: a tree's own decision is its
// probability > 0.5; the combined one is the decision the workbench recorded.
bool Blocks(const CEvaluatedSample& sample, ScoreKind kind);

const char* ScoreName(ScoreKind kind);
