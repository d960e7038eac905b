#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// One learner's row of a comparison on the cross-validation folds.
struct CompareRow {
    std::string learner;  // as named on the command line
    int tested = 0, correct = 0;
    int falsePositives = 0, falseNegatives = 0;  // at the learner's default threshold, pooled
    std::optional<double> auc;                    // of the pooled scores
    // Share of the tested spam caught with each fold's threshold for at most 1 % and 2 %
    // normal images blocked, chosen on that fold's training data.
    std::optional<double> caughtAt1, caughtAt2;
    // Share of the tested normal images blocked with those same thresholds, pooled.
    std::optional<double> fpAt1, fpAt2;
    double seconds = 0.0;
    // Folds in all, and those in which the learner could not be trained: such a row has no
    // figures, only its note.
    int folds = 0, untrainedFolds = 0;
    // Every tested labelled sample's score (ranking) and whether it is spam, for the curves.
    std::vector<float> scores;
    std::vector<bool> spam;

    std::optional<double> Accuracy() const;
    bool IsScored() const { return untrainedFolds == 0; }
    // "not trained in k of 5 folds"; empty for a scored row.
    std::string UntrainedNote() const;
};

// The last Compare Classifiers run.
struct CComparison {
    std::vector<CompareRow> rows;
    int images = 0;
    bool HasRun() const { return !rows.empty(); }
};

struct RocCurve;
// The curve of a row's pooled scores.
RocCurve CompareRowCurve(const CompareRow& row);

// compare.csv: learner,accuracy,fp,fn,auc,caught_at_1pct,caught_at_2pct,seconds,fp_at_1pct,
// fp_at_2pct
void WriteComparisonCsv(std::ostream& out, const CComparison& comparison);
// The table and overlaid ROC curves as an HTML section.
std::string RenderComparisonHtml(const CComparison& comparison);
// The table as log lines.
std::vector<std::string> ComparisonTableLines(const CComparison& comparison);
