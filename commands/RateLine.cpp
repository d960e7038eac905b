#include "RateLine.h"

#include "platform/StringFormat.h"

std::string RateLine(const char* label, int numerator, int denominator) {
    if (denominator == 0)
        return zv::StrPrintf("%s%5s (%4d/%5d)", label, "n/a", numerator, denominator);
    return zv::StrPrintf("%s%5.3lf (%4d/%5d)", label, static_cast<double>(numerator) / denominator,
                         numerator, denominator);
}

FoldRate MakeRate(int numerator, int denominator) {
    if (denominator == 0) return {};
    return {true, static_cast<double>(numerator) / denominator};
}

std::string AverageLine(const char* label, const std::vector<FoldRate>& folds) {
    double sum = 0.0;
    int defined = 0;
    for (const FoldRate& rate : folds) {
        if (!rate.defined) continue;
        sum += rate.value;
        ++defined;
    }
    const int total = static_cast<int>(folds.size());
    if (defined == 0) return zv::StrPrintf("%s%6s (undefined in every fold)", label, "n/a");
    const std::string line = zv::StrPrintf("%s%6.4lf", label, sum / defined);
    if (defined == total) return line;
    return line + zv::StrPrintf(" (over the %d of %d folds where it is defined)", defined, total);
}
