/*
 * Sorts evaluated samples into the four cells of spam or normal against blocked or passed, as the
 * chosen score kind decides. CellOf places the samples both for the counts and for the lists, so a
 * cell's list is as long as its count.
 */
#include "ConfusionMatrix.h"

#include "EvaluationRecord.h"

namespace {

std::optional<MatrixCell> CellOf(const CEvaluatedSample& s, ScoreKind kind) {
    const bool blocked = Blocks(s, kind);
    if (s.IsSpam()) return blocked ? MatrixCell::kSpamBlocked : MatrixCell::kSpamPassed;
    if (s.IsNormal()) return blocked ? MatrixCell::kNormalBlocked : MatrixCell::kNormalPassed;
    return std::nullopt;
}

}  // namespace

ConfusionMatrix CountConfusion(const std::vector<CEvaluatedSample>& samples, ScoreKind kind) {
    ConfusionMatrix m;
    for (const CEvaluatedSample& s : samples) {
        const auto cell = CellOf(s, kind);
        // A sample without a label is counted apart and adds to neither the spam nor the normal
        // row.
        if (!cell) {
            ++m.unlabelled;
            continue;
        }
        switch (*cell) {
            case MatrixCell::kSpamBlocked:
                ++m.spamBlocked;
                break;
            case MatrixCell::kSpamPassed:
                ++m.spamPassed;
                break;
            case MatrixCell::kNormalBlocked:
                ++m.normalBlocked;
                break;
            case MatrixCell::kNormalPassed:
                ++m.normalPassed;
                break;
        }
    }
    return m;
}

std::optional<double> Rate(int numerator, int denominator) {
    if (denominator == 0) return std::nullopt;
    // Without the cast the integers would divide to 0: 3 of 4 has to give 0.75.
    return static_cast<double>(numerator) / denominator;
}

std::vector<int> SamplesInCell(const std::vector<CEvaluatedSample>& samples, ScoreKind kind,
                               MatrixCell cell) {
    std::vector<int> indices;
    // The empty cell of an unlabelled sample equals no MatrixCell, so such samples drop out
    // without a check of their own.
    for (const CEvaluatedSample& s : samples)
        if (CellOf(s, kind) == cell) indices.push_back(s.index);
    return indices;
}
