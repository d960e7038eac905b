#pragma once
#include <optional>
#include <vector>

#include "ScoreKind.h"
#include "classifier/Confusion.h"

struct CEvaluatedSample;


ConfusionMatrix CountConfusion(const std::vector<CEvaluatedSample>& samples, ScoreKind kind);

// numerator / denominator, or nothing when the denominator is 0.
std::optional<double> Rate(int numerator, int denominator);

// The cells of the matrix a user can open.
enum class MatrixCell { kSpamBlocked, kSpamPassed, kNormalBlocked, kNormalPassed };

// Sample indices of one cell, in evaluation order (fold by fold, testing order within).
std::vector<int> SamplesInCell(const std::vector<CEvaluatedSample>& samples, ScoreKind kind,
                               MatrixCell cell);
