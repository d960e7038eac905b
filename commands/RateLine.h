#pragma once
#include <array>
#include <string>
#include <vector>

#include "classifier/Confusion.h"

// The labels of the rate lines, as every evaluation writes them.
inline constexpr const char* kAccuracyLabel = "Classification Accuracy : ";
inline constexpr const char* kWrongBlockLabel = "FP Rate (Wrong block) :  ";
inline constexpr const char* kMissSpamLabel = "FN Rate (Miss spams) :  ";

// "<label>%5.3lf (%4d/%5d)"; a zero denominator shows "n/a" in place of the rate.
std::string RateLine(const char* label, int numerator, int denominator);

// A rate that may be undefined (zero denominator).
struct FoldRate {
    bool defined = false;
    double value = 0.0;
};
FoldRate MakeRate(int numerator, int denominator);

// Accuracy, wrong-block and missed-spam lines of one evaluation's counts.
std::array<std::string, 3> RateLines(const ConfusionMatrix& m,
                                     const char* accuracyLabel = kAccuracyLabel);

// The three rates of one fold of Cross Validation, and their averages' lines.
struct FoldRates {
    std::vector<FoldRate> accuracy, wrongBlock, missSpam;
    void Add(const ConfusionMatrix& m);
    std::array<std::string, 3> AverageLines() const;
};

// "<label>%6.4lf", the mean over the folds where the rate is defined; says over how many when
// some were undefined.
std::string AverageLine(const char* label, const std::vector<FoldRate>& folds);
