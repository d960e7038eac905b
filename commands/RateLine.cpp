/*
 * Turns the counts of a confusion matrix into lines of text for accuracy, wrong blocks and missed
 * spam. For one evaluation the lines are formatted straight from the counts; for several folds,
 * Add stores one rate per fold and AverageLines averages each list. On both paths a zero
 * denominator is kept apart as undefined, so it cannot pass for a rate of 0.
 */
#include "RateLine.h"

#include "platform/StringFormat.h"

std::string RateLine(const char* label, int numerator, int denominator) {
    // Both formats are five characters wide, so the counts stay aligned: 3 of 40 gives "0.075 (
    // 3/   40)".
    if (denominator == 0)
        return zv::StrPrintf("%s%5s (%4d/%5d)", label, "n/a", numerator, denominator);
    return zv::StrPrintf("%s%5.3lf (%4d/%5d)", label, static_cast<double>(numerator) / denominator,
                         numerator, denominator);
}

std::array<std::string, 3> RateLines(const ConfusionMatrix& m, const char* accuracyLabel) {
    return {RateLine(accuracyLabel, m.Correct(), m.Tested()),
            RateLine(kWrongBlockLabel, m.normalBlocked, m.Normal()),
            RateLine(kMissSpamLabel, m.spamPassed, m.Spam())};
}

void FoldRates::Add(const ConfusionMatrix& m) {
    accuracy.push_back(MakeRate(m.Correct(), m.Tested()));
    wrongBlock.push_back(MakeRate(m.normalBlocked, m.Normal()));
    missSpam.push_back(MakeRate(m.spamPassed, m.Spam()));
}

std::array<std::string, 3> FoldRates::AverageLines() const {
    const std::string average = "Average ";
    return {AverageLine((average + kAccuracyLabel).c_str(), accuracy),
            AverageLine((average + kWrongBlockLabel).c_str(), wrongBlock),
            AverageLine((average + kMissSpamLabel).c_str(), missSpam)};
}

FoldRate MakeRate(int numerator, int denominator) {
    // The defaults of FoldRate mean undefined; the fold still takes its place in the list, so
    // AverageLine can count it.
    if (denominator == 0) return {};
    return {true, static_cast<double>(numerator) / denominator};
}

std::string AverageLine(const char* label, const std::vector<FoldRate>& folds) {
    double sum = 0.0;
    int defined = 0;
    for (const FoldRate& rate : folds) {
        // Adding 0 instead would pull the mean down: 0.1, undefined and 0.3 average to 0.2 over
        // two folds.
        if (!rate.defined) continue;
        sum += rate.value;
        ++defined;
    }
    const int total = static_cast<int>(folds.size());
    // Also taken for an empty list, and keeps the division below from having a zero divisor.
    if (defined == 0) return zv::StrPrintf("%s%6s (undefined in every fold)", label, "n/a");
    const std::string line = zv::StrPrintf("%s%6.4lf", label, sum / defined);
    if (defined == total) return line;
    return line + zv::StrPrintf(" (over the %d of %d folds where it is defined)", defined, total);
}
