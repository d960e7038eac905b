#pragma once
#include <string>
#include <vector>

// "<label>%5.3lf (%4d/%5d)"; a zero denominator shows "n/a" in place of the rate.
std::string RateLine(const char* label, int numerator, int denominator);

// A rate that may be undefined (zero denominator).
struct FoldRate {
    bool defined = false;
    double value = 0.0;
};
FoldRate MakeRate(int numerator, int denominator);

// "<label>%6.4lf", the mean over the folds where the rate is defined; says over how many when
// some were undefined.
std::string AverageLine(const char* label, const std::vector<FoldRate>& folds);
