#pragma once
#include <optional>
#include <vector>

#include "ScoreKind.h"

struct CEvaluatedSample;

// Spam / normal against blocked / passed. Unlabelled samples are tested but belong to
// neither class; they count as correct, as in the log's accuracy.
struct ConfusionMatrix {
    int spamBlocked = 0;
    int spamPassed = 0;     // missed spam: false negatives
    int normalBlocked = 0;  // wrong blocks: false positives
    int normalPassed = 0;
    int unlabelled = 0;

    int Spam() const { return spamBlocked + spamPassed; }
    int Normal() const { return normalBlocked + normalPassed; }
    int Tested() const { return Spam() + Normal() + unlabelled; }
    int Correct() const { return spamBlocked + normalPassed + unlabelled; }
};

ConfusionMatrix CountConfusion(const std::vector<CEvaluatedSample>& samples, ScoreKind kind);

// numerator / denominator, or nothing when the denominator is 0.
std::optional<double> Rate(int numerator, int denominator);

// The cells of the matrix a user can open.
enum class MatrixCell { kSpamBlocked, kSpamPassed, kNormalBlocked, kNormalPassed };

// Sample indices of one cell, in evaluation order (fold by fold, testing order within).
std::vector<int> SamplesInCell(const std::vector<CEvaluatedSample>& samples, ScoreKind kind,
                               MatrixCell cell);
