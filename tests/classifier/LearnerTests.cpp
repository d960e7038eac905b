#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "classifier/LearnerFolds.h"
#include "classifier/LearnerName.h"
#include "classifier/TreesLearner.h"
#include "features/FeatureKind.h"
#include "tests/TempDir.h"

namespace {

constexpr int kJointDim = kFeatureKinds * FEATURE_DIM;

// Rows whose every part tells the classes apart: spam rows put their weight on the first
// values of the colour and of the gradient part (and of any extra part), normal rows on the
// last ones.
struct Rows {
    int dim = kJointDim;
    std::vector<std::vector<float>> values;
    std::vector<int> labels;
    std::vector<const float*> pointers;

    void Add(int label, std::mt19937& rng) {
        std::uniform_real_distribution<float> noise(0.0f, 0.05f);
        std::vector<float> row(static_cast<std::size_t>(dim));
        for (int d = 0; d < dim; ++d) {
            const int inPart = d < kJointDim ? d % FEATURE_DIM : d - kJointDim;
            const bool front = inPart < 8;
            const bool back = inPart >= 8 && inPart < 16;
            row[d] = noise(rng) + ((label > 0 ? front : back) ? 0.5f : 0.0f);
        }
        values.push_back(row);
        labels.push_back(label);
    }
    const float* const* Pointers() {
        pointers.clear();
        for (const auto& row : values) pointers.push_back(row.data());
        return pointers.data();
    }
    int Count() const { return static_cast<int>(labels.size()); }
    // The rows as the fold evaluation takes them; they point into this set.
    LearnerRows AsLearnerRows() {
        LearnerRows data;
        data.dim = dim;
        data.labels = labels;
        const float* const* p = Pointers();
        data.rows.assign(p, p + Count());
        return data;
    }
};

Rows MakeRows(int perClass, int dim, unsigned seed) {
    std::mt19937 rng(seed);
    Rows rows;
    rows.dim = dim;
    for (int i = 0; i < perClass; ++i) {
        rows.Add(1 + i % 6, rng);
        rows.Add(-1, rng);
    }
    return rows;
}

LearnerSpec Spec(const std::string& name) {
    std::string error;
    const auto spec = ParseLearnerName(name, {"layout"}, error);
    EXPECT_TRUE(spec) << error;
    return spec.value_or(LearnerSpec{});
}

}  // namespace

// Every learner tells a separable set apart, on its training rows and on fresh ones, and a
// learner loaded from its saved model gives the very same verdicts.
TEST(Learners, LearnASeparableSetAndRoundTripTheirModels) {
    TempDir dir;
    const std::string prefix = (dir.path / "t_").string();
    for (const std::string name : {"trees", "trees-sum", "boost", "svm", "boost+layout",
                                   "svm+layout"}) {
        SCOPED_TRACE(name);
        const LearnerSpec spec = Spec(name);
        const int dim = kJointDim + (spec.extraKinds.empty() ? 0 : 10);
        Rows train = MakeRows(40, dim, 1);
        Rows fresh = MakeRows(20, dim, 2);
        CTreesLearner::Trees trees, otherTrees;
        CTreesLearner::NameTrees(trees, prefix);
        CTreesLearner::NameTrees(otherTrees, prefix + "other_");
        auto learner = MakeLearner(spec, {&trees});
        ASSERT_TRUE(learner->Train(train.Count(), dim, train.Pointers(), train.labels.data()));
        for (Rows* rows : {&train, &fresh}) {
            const float* const* p = rows->Pointers();
            for (int i = 0; i < rows->Count(); ++i) {
                const LearnerVerdict v = learner->Score(dim, p[i]);
                EXPECT_EQ(v.bSpam, rows->labels[i] > 0) << "row " << i;
                EXPECT_EQ(v.probability > 0.5f, rows->labels[i] > 0) << "row " << i;
            }
        }
        const std::string file = (dir.path / ("model_" + name)).string();
        std::string error;
        ASSERT_TRUE(learner->Save(file, error)) << error;
        auto loaded = MakeLearner(spec, {&otherTrees});
        ASSERT_TRUE(loaded->Load(file, error)) << error;
        const float* const* p = fresh.Pointers();
        for (int i = 0; i < fresh.Count(); ++i) {
            const LearnerVerdict a = learner->Score(dim, p[i]);
            const LearnerVerdict b = loaded->Score(dim, p[i]);
            EXPECT_EQ(a.score, b.score);
            EXPECT_EQ(a.bSpam, b.bSpam);
        }
        EXPECT_FALSE(loaded->Load((dir.path / "missing").string(), error));
    }
}

TEST(Learners, OneClassOnlyTrainsNothing) {
    TempDir dir;
    Rows rows;
    std::mt19937 rng(3);
    for (int i = 0; i < 30; ++i) rows.Add(-1, rng);
    for (const std::string name : {"trees", "boost", "svm"}) {
        CTreesLearner::Trees trees;
        CTreesLearner::NameTrees(trees, (dir.path / "x_").string());
        auto learner = MakeLearner(Spec(name), {&trees});
        EXPECT_FALSE(learner->Train(rows.Count(), kJointDim, rows.Pointers(), rows.labels.data()))
            << name;
    }
}

// The trees' rule and their sum decide from the same answers; the sum ranks by the unclamped
// scores, which go on where the probabilities have saturated.
TEST(Learners, TreesRuleAndSumFromTheSameAnswers) {
    CTreesLearner::Trees trees;
    const CTreesLearner both(trees, TreesRule::kBoth), sum(trees, TreesRule::kSum);
    CTreesLearner::TreeAnswers a;
    a.positive = {1.0f, 1.0f};
    a.score = {20.0, -3.0};
    // Both probabilities saturated at 1 (spam by the rule), but the sum of scores is what
    // orders it, and the smaller score is the rule's rank.
    EXPECT_TRUE(both.Verdict(a).bSpam);
    EXPECT_DOUBLE_EQ(both.Verdict(a).score, -3.0);
    EXPECT_TRUE(sum.Verdict(a).bSpam);
    EXPECT_DOUBLE_EQ(sum.Verdict(a).score, 17.0);
    a.positive = {0.99f, 0.5f};
    a.score = {2.0, -2.5};
    EXPECT_FALSE(both.Verdict(a).bSpam);  // 0.5 is not spam
    EXPECT_FALSE(sum.Verdict(a).bSpam);
}

TEST(LearnerNames, ParseBaseAndKinds) {
    const std::vector<std::string> kinds = {"layout", "text"};
    struct Case {
        const char* text;
        bool ok;
        const char* base;
        std::size_t extras;
    };
    for (const Case& c : {Case{"trees", true, "trees", 0}, Case{"svm+layout", true, "svm", 1},
                          Case{"boost+layout+text", true, "boost", 2},
                          Case{"trees+layout", false, "", 0}, Case{"svm+layout+layout", false, "", 0},
                          Case{"svm+colour", false, "", 0}, Case{"forest", false, "", 0},
                          Case{"svm+", false, "", 0}, Case{"", false, "", 0}}) {
        std::string error;
        const auto spec = ParseLearnerName(c.text, kinds, error);
        EXPECT_EQ(spec.has_value(), c.ok) << c.text;
        if (!spec) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(spec->strBase, c.base);
        EXPECT_EQ(spec->extraKinds.size(), c.extras);
        EXPECT_EQ(spec->strName, c.text);
    }
}

TEST(Thresholds, BlockAtMostTheAllowedShareOfNormalScores) {
    // Normal scores 1..10, spam scores 20 and 0.5.
    std::vector<double> scores = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 0.5};
    std::vector<int> labels(10, -1);
    labels.push_back(1);
    labels.push_back(2);
    struct Case {
        double rate;
        double threshold;
    };
    // 0 %: above the highest normal; 10 % of 10: one normal may pass; 25 %: two; 100 %: all.
    for (const Case& c : {Case{0.0, 10}, Case{0.1, 9}, Case{0.25, 8}, Case{1.0, 0}}) {
        const auto t = ChooseThreshold(scores, labels, c.rate);
        ASSERT_TRUE(t);
        EXPECT_DOUBLE_EQ(*t, c.threshold) << c.rate;
        int blocked = 0;
        for (std::size_t i = 0; i < 10; ++i) blocked += scores[i] > *t;
        EXPECT_LE(blocked, static_cast<int>(c.rate * 10 + 1e-9)) << c.rate;
    }
    // Tied normal scores never let more through than allowed.
    const auto tied = ChooseThreshold({5, 5, 5, 5, 1}, {-1, -1, -1, -1, -1}, 0.2);
    EXPECT_DOUBLE_EQ(*tied, 5.0);
    EXPECT_FALSE(ChooseThreshold({1, 2}, {1, 1}, 0.01));
}

TEST(Thresholds, InnerFoldsDealEachLabelGroupInTurn) {
    const std::vector<int> labels = {1, 1, 1, -1, -1, -1, 2, 1};
    const auto folds = InnerFolds(labels, 3);
    ASSERT_EQ(folds.size(), 3u);
    EXPECT_EQ(folds[0].test, (std::vector<int>{0, 3, 6, 7}));
    EXPECT_EQ(folds[1].test, (std::vector<int>{1, 4}));
    EXPECT_EQ(folds[2].test, (std::vector<int>{2, 5}));
    for (const FoldSplit& f : folds) EXPECT_EQ(f.train.size() + f.test.size(), labels.size());
}

// A fold's threshold comes from its training rows only: test rows that would pull it (normal
// images that look like spam) leave it exactly as it is.
TEST(Thresholds, TheTestFoldNeverMovesTheThreshold) {
    TempDir dir;
    Rows rows = MakeRows(60, kJointDim, 4);
    std::mt19937 rng(5);
    Rows pulling;  // normal-labelled rows that look like spam
    for (int i = 0; i < 20; ++i) pulling.Add(1, rng);
    FoldSplit fold;
    for (int i = 0; i < rows.Count(); ++i) fold.train.push_back(i);
    for (int i = 0; i < 20; ++i) {
        fold.test.push_back(rows.Count());
        rows.values.push_back(pulling.values[i]);
        rows.labels.push_back(-1);
    }
    const LearnerRows data = rows.AsLearnerRows();
    const std::vector<LearnerSpec> learners = {Spec("svm"), Spec("trees-sum")};
    auto run = [&](const LearnerRows& d) {
        return EvaluateOnFolds(
            learners, [&](const LearnerSpec&) -> const LearnerRows& { return d; }, {fold},
            {0.01}, dir.path.string(), 2);
    };
    const FoldOutcome pulled = run(data);
    // The same fold with harmless test rows: plain normal ones.
    LearnerRows plain = data;
    Rows normal = MakeRows(20, kJointDim, 6);
    for (int i = 0; i < 20; ++i) plain.rows[60 * 2 + i] = normal.values[2 * i + 1].data();
    const FoldOutcome calm = run(plain);
    for (std::size_t l = 0; l < learners.size(); ++l) {
        ASSERT_TRUE(pulled.thresholds[l][0][0]);
        EXPECT_EQ(pulled.thresholds[l][0][0], calm.thresholds[l][0][0]) << learners[l].strName;
        // The pulling rows score as spam above that threshold: had they been used, it would
        // have moved above them.
        int above = 0;
        for (const LearnerVerdict& v : pulled.verdicts[l][0])
            above += v.score > *pulled.thresholds[l][0][0];
        EXPECT_GT(above, 10) << learners[l].strName;
    }
}

// Normal training rows that look like spam count wherever the inner folds put them: the
// threshold for 5 % comes from every training row's out-of-fold score, so with four such rows
// among forty normal ones it must lie among their spam-like scores.
TEST(Thresholds, EveryTrainingRowIsScoredOutOfFold) {
    TempDir dir;
    Rows rows = MakeRows(40, kJointDim, 8);
    std::mt19937 rng(9);
    Rows pulling;
    for (int i = 0; i < 4; ++i) pulling.Add(1, rng);
    // The 2nd, 4th, 6th and 8th normal rows: all in one inner half of two.
    for (int i = 0; i < 4; ++i) rows.values[static_cast<std::size_t>(4 * i + 3)] = pulling.values[i];
    const LearnerRows data = rows.AsLearnerRows();
    FoldSplit fold;
    for (int i = 0; i < rows.Count(); ++i) fold.train.push_back(i);
    const std::vector<LearnerSpec> learners = {Spec("svm"), Spec("trees-sum")};
    const FoldOutcome outcome = EvaluateOnFolds(
        learners, [&](const LearnerSpec&) -> const LearnerRows& { return data; }, {fold}, {0.05},
        dir.path.string(), 2);
    for (std::size_t l = 0; l < learners.size(); ++l) {
        ASSERT_TRUE(outcome.thresholds[l][0][0]) << learners[l].strName;
        EXPECT_GT(*outcome.thresholds[l][0][0], 0.0) << learners[l].strName;
    }
}

// A learner named twice, beside the two trees' rules that share one training, gets a verdict on
// every test row of every fold, the same as its twin's.
TEST(LearnerFolds, EveryLearnerNamedGetsItsVerdictsTwinsTheSame) {
    TempDir dir;
    Rows rows = MakeRows(30, kJointDim, 8);
    const LearnerRows data = rows.AsLearnerRows();
    FoldSplit fold;
    for (int i = 0; i < rows.Count(); ++i) (i < 40 ? fold.train : fold.test).push_back(i);
    const std::vector<LearnerSpec> learners = {Spec("svm"), Spec("trees"), Spec("svm"),
                                               Spec("trees-sum"), Spec("trees")};
    const FoldOutcome outcome = EvaluateOnFolds(
        learners, [&](const LearnerSpec&) -> const LearnerRows& { return data; }, {fold}, {0.05},
        dir.path.string(), 2);
    ASSERT_EQ(outcome.verdicts.size(), learners.size());
    for (std::size_t l = 0; l < learners.size(); ++l) {
        SCOPED_TRACE(l);
        ASSERT_EQ(outcome.verdicts[l][0].size(), fold.test.size());
        EXPECT_TRUE(outcome.trained[l][0]);
        EXPECT_TRUE(outcome.thresholds[l][0][0]);
    }
    for (const auto& [a, b] : {std::pair{0, 2}, std::pair{1, 4}})
        for (std::size_t t = 0; t < fold.test.size(); ++t) {
            EXPECT_EQ(outcome.verdicts[a][0][t].score, outcome.verdicts[b][0][t].score);
            EXPECT_EQ(outcome.verdicts[a][0][t].bSpam, outcome.verdicts[b][0][t].bSpam);
        }
    // The sum of the same trees ranks by another score than their rule.
    int differ = 0;
    for (std::size_t t = 0; t < fold.test.size(); ++t)
        differ += outcome.verdicts[1][0][t].score != outcome.verdicts[3][0][t].score;
    EXPECT_GT(differ, 0);
}
