/*
 * Checks the ROC curve, its AUC and the operating point at the 0.5 decision against results
 * reached by other routes: a rank-sum AUC computed from the written scores file, the rates of the
 * confusion matrix and fractions counted by hand. SmallTable feeds the first two tests. A positive
 * label means spam, -1 means normal and 0 means unlabelled. The later tests cover a missing class
 * and NaN scores.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ReportTestSupport.h"
#include "report/ConfusionMatrix.h"
#include "report/RocCurve.h"
#include "report/ScoresCsv.h"

namespace {

// A small table with ties inside a class, ties across the classes (0.5 and 0.75 on both
// sides), a score of exactly 0.5 and an unlabelled sample that must be ignored.
CEvaluationRecord SmallTable() {
    // Samples 0 to 4 are spam and 5, 6, 7, 8 and 10 are normal, five of each; sample 9 carries
    // label 0. The expected fractions in the tests are counted from these scores, so a change here
    // means counting them again.
    CEvaluationRecord r;
    r.Start(EvaluationKind::kCrossValidation);
    r.samples = {Sample(0, 1, 0.9f, 0.75f, 1),   Sample(1, 2, 0.5f, 0.875f, 1),
                 Sample(2, 3, 0.75f, 0.25f, 2),  Sample(3, 1, 0.75f, 0.625f, 2),
                 Sample(4, 6, 0.125f, 0.75f, 3), Sample(5, -1, 0.75f, 0.75f, 3),
                 Sample(6, -1, 0.5f, 0.125f, 4), Sample(7, -1, 0.25f, 0.875f, 4),
                 Sample(8, -1, 0.0f, 0.0f, 5),   Sample(9, 0, 0.99f, 0.99f, 5),
                 Sample(10, -1, 0.5f, 0.5f, 5)};
    return r;
}

// AUC by the rank-sum (Mann-Whitney) formula from the scores file's probabilities: tied
// values share their mean rank.
double RankSumAuc(const std::vector<std::vector<std::string>>& rows, const std::string& kind) {
    // Both classes must occur in the rows, because the result is divided by the number of
    // spam/normal pairs. Row 0 is the header.
    std::vector<std::pair<double, bool>> scored;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row[2] == "unlabelled") continue;
        const double c = std::stod(row[4]), g = std::stod(row[5]);
        const double score = kind == "colour" ? c : kind == "gradient" ? g : std::min(c, g);
        scored.push_back({score, row[2] == "spam"});
    }
    std::sort(scored.begin(), scored.end());
    double positiveRanks = 0;
    int p = 0;
    for (std::size_t i = 0; i < scored.size();) {
        std::size_t j = i;
        while (j < scored.size() && scored[j].first == scored[i].first) ++j;
        // In the table's colour scores the three values of 0.5 sit at indices 3 to 5, so i = 3, j
        // = 6 and each gets rank (3 + 1 + 6) / 2 = 5.
        const double meanRank = (i + 1 + j) / 2.0;  // ranks i+1 .. j
        for (std::size_t k = i; k < j; ++k)
            if (scored[k].second) {
                positiveRanks += meanRank;
                ++p;
            }
        i = j;
    }
    const double n = static_cast<double>(scored.size()) - p;
    // p(p + 1) / 2 is the smallest rank sum that p positives can have; the excess counts the pairs
    // that spam wins, with ties as halves. For colour the ranks 2 + 5 + 8 + 8 + 10 make 33, and
    // less 15 that leaves 18 of 25 pairs.
    return (positiveRanks - p * (p + 1) / 2.0) / (p * n);
}

}  // namespace

TEST(RocCurve, AucAgreesWithTheRankSumOfTheScoresFile) {
    const CEvaluationRecord r = SmallTable();
    std::ostringstream csv;
    WriteScoresCsv(csv, r);
    const auto rows = ParseCsv(csv.str());
    // The unlabelled sample still has a row in the file; RankSumAuc drops it.
    ASSERT_EQ(rows.size(), r.samples.size() + 1);
    const std::pair<ScoreKind, const char*> kinds[] = {{ScoreKind::kColour, "colour"},
                                                       {ScoreKind::kGradient, "gradient"},
                                                       {ScoreKind::kCombined, "min"}};
    for (const auto& [kind, name] : kinds) {
        const RocCurve curve = ComputeRoc(r.samples, kind);
        EXPECT_EQ(curve.positives, 5);
        EXPECT_EQ(curve.negatives, 5) << "the unlabelled sample is left out";
        ASSERT_TRUE(curve.auc) << name;
        EXPECT_NEAR(*curve.auc, RankSumAuc(rows, name), 1e-12) << name;
        EXPECT_EQ(curve.points.front().falsePositiveRate, 0.0);
        EXPECT_EQ(curve.points.front().truePositiveRate, 0.0);
        EXPECT_EQ(curve.points.back().falsePositiveRate, 1.0);
        EXPECT_EQ(curve.points.back().truePositiveRate, 1.0);
    }
    // Worked by hand: of the 25 spam/normal pairs colour wins 16 and ties 4 (0.5 against
    // samples 6 and 10, 0.75 twice against sample 5): (16 + 4 / 2) / 25.
    EXPECT_NEAR(*ComputeRoc(r.samples, ScoreKind::kColour).auc, 18.0 / 25, 1e-12);
}

TEST(RocCurve, TheDecisionPointLiesOnItsCurveAtTheMatrixRates) {
    const CEvaluationRecord table = SmallTable();
    // Besides the table: nothing above 0.5 (the point is the origin), everything above it.
    const std::vector<std::vector<CEvaluatedSample>> cases = {
        table.samples,
        {Sample(0, 1, 0.5f, 0.5f), Sample(1, -1, 0.25f, 0.5f), Sample(2, 4, 0.4f, 0.9f)},
        {Sample(0, 1, 0.6f, 0.7f), Sample(1, -1, 0.51f, 0.9f), Sample(2, 4, 0.8f, 0.55f)}};
    // In the second case sample 2 has gradient 0.9, so for that score the point has rates 0 and
    // 1/2; the colour and combined scores give the origin.
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& samples = cases[c];
        for (const ScoreKind kind : kScoreKinds) {
            const auto point = OperatingPoint(samples, kind);
            ASSERT_TRUE(point);
            const ConfusionMatrix m = CountConfusion(samples, kind);
            EXPECT_DOUBLE_EQ(point->truePositiveRate, *Rate(m.spamBlocked, m.Spam()));
            EXPECT_DOUBLE_EQ(point->falsePositiveRate, *Rate(m.normalBlocked, m.Normal()));
            const RocCurve curve = ComputeRoc(samples, kind);
            // The comparison is exact, threshold included: the operating point has to be one of
            // the curve's own points, not one lying between two of them.
            const bool onCurve =
                std::any_of(curve.points.begin(), curve.points.end(), [&](const RocPoint& p) {
                    return p.falsePositiveRate == point->falsePositiveRate &&
                           p.truePositiveRate == point->truePositiveRate &&
                           p.threshold == point->threshold;
                });
            EXPECT_TRUE(onCurve) << "case " << c << " kind " << ScoreName(kind);
        }
    }
    // The rule's point of the table: spam 0 and 3 blocked (0.5 never counts), normal 5 blocked.
    const auto rule = OperatingPoint(table.samples, ScoreKind::kCombined);
    EXPECT_DOUBLE_EQ(rule->truePositiveRate, 2.0 / 5);
    EXPECT_DOUBLE_EQ(rule->falsePositiveRate, 1.0 / 5);
}

TEST(RocCurve, UndefinedWithoutBothClasses) {
    const std::vector<CEvaluatedSample> onlySpam = {Sample(0, 1, 0.9f, 0.9f),
                                                    Sample(1, 0, 0.1f, 0.1f)};
    // Without a normal sample the false positive rate would have a zero denominator, so there is
    // neither a curve nor a point.
    const RocCurve curve = ComputeRoc(onlySpam, ScoreKind::kCombined);
    EXPECT_FALSE(curve.auc);
    EXPECT_TRUE(curve.points.empty());
    EXPECT_FALSE(OperatingPoint(onlySpam, ScoreKind::kColour));
    EXPECT_FALSE(ComputeRoc({}, ScoreKind::kColour).auc);
}

TEST(RocCurve, ANanScoreRanksLowestLikeTheDecisionTreatsIt) {
    const std::vector<CEvaluatedSample> samples = {
        Sample(0, 1, NAN, 0.9f), Sample(1, -1, 0.1f, 0.9f), Sample(2, 1, 0.8f, 0.9f)};
    const RocCurve curve = ComputeRoc(samples, ScoreKind::kColour);
    ASSERT_TRUE(curve.auc);
    // Of the two spam/normal pairs, NaN loses to 0.1 and 0.8 wins.
    EXPECT_DOUBLE_EQ(*curve.auc, 0.5);
    EXPECT_DOUBLE_EQ(OperatingPoint(samples, ScoreKind::kColour)->truePositiveRate, 0.5);
    // The same in the combination, whichever tree gave the NaN.
    const std::vector<CEvaluatedSample> combined = {
        Sample(0, 1, 0.9f, NAN), Sample(1, 1, NAN, 0.9f), Sample(2, -1, 0.1f, 0.1f)};
    // std::min(0.9, NaN) yields 0.9 while std::min(NaN, 0.9) yields NaN, so a plain minimum would
    // depend on the argument order: sample 0 would be blocked and the rate would be 0.5.
    EXPECT_DOUBLE_EQ(OperatingPoint(combined, ScoreKind::kCombined)->truePositiveRate, 0.0);
    EXPECT_DOUBLE_EQ(*ComputeRoc(combined, ScoreKind::kCombined).auc, 0.0);
}
