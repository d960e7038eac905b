/*
 * Checks how Predict combines node models with the stored class fractions. Each test writes model
 * files with constant scores, sets the entries of nodes that should not be walked, and compares
 * the result with a blend worked out here. The entries differ from what the files would give, so a
 * wrong choice of source shows in the numbers. The parse count shows separately how many model
 * files were read.
 */
#include <cmath>
#include <fstream>
#include <optional>

#include "BoostTestSupport.h"
#include "classifier/ScoreToProbabilities.h"

namespace {

constexpr int kDim = 64;

// Trees built from hand-written node files whose sums, and so probabilities, are chosen.
class CBoostingTreePredictTest : public CTempFolderTest {
  protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_tree.m_szName = "Color";
        Use(m_tree);
    }

    // The node path is built from the tree's name, so m_szName must be set first. The new inode
    // lets a rewritten model be told from the old one.
    void WriteNode(int node, double score) {
        ReplaceFile(m_tree.NodePath(node), ConstantModelText(score));
    }
    void SetEntry(int node, float positive, float negative) {
        m_tree.m_classFractions[node][0] = positive;
        m_tree.m_classFractions[node][1] = negative;
    }
    ProbabilityPair Entry(int node) const {
        return {m_tree.m_classFractions[node][0], m_tree.m_classFractions[node][1]};
    }
    // The last argument false asks for the walk down the tree; true would ask for the single node.
    ProbabilityPair Walk(int node = 1) {
        ProbabilityPair pair;
        m_tree.Predict(node, kDim, m_features.data(), pair.positive, pair.negative, false);
        return pair;
    }

    CBoostingTree m_tree;
    // The values do not matter, since the models written here give the same sum for every input;
    // only the length has to fit.
    std::vector<float> m_features = std::vector<float>(kDim, 0.25f);
};

// P+ L + P- R, in single precision as the walk blends.
ProbabilityPair Blend(const ProbabilityPair& own, const ProbabilityPair& left,
                      const ProbabilityPair& right) {
    // The node's own pair weighs its children: P+ goes to the left one and P- to the right one,
    // for both classes alike.
    return {own.positive * left.positive + own.negative * right.positive,
            own.positive * left.negative + own.negative * right.negative};
}

void ExpectPair(const ProbabilityPair& actual, const ProbabilityPair& expected) {
    // Allows a difference of a few units in the last place, so the order of the float operations
    // need not match exactly.
    EXPECT_FLOAT_EQ(actual.positive, expected.positive);
    EXPECT_FLOAT_EQ(actual.negative, expected.negative);
}

// The score whose positive (or negative) probability is exactly the float nearest 0.6.
std::optional<float> ScoreGivingFloatSixTenths(bool bPositiveSide) {
    // Begins close to the answer, about 0.2027 for the positive side and -0.2027 for the negative,
    // then steps back 1000 floats and scans 2000 upwards. The search covers both sides of the
    // estimate, because rounding may put the exact hit on either. No hit gives nullopt, which the
    // test treats as a failure.
    float score = static_cast<float>(ScoreForPositive(bPositiveSide ? 0.6 : 0.4));
    for (int i = 0; i < 1000; ++i) score = std::nextafter(score, -1.0f);
    for (int i = 0; i < 2000; ++i, score = std::nextafter(score, 1.0f)) {
        float positive = 0.0f;
        float negative = 0.0f;
        ScoreToProbabilities(score, positive, negative);
        if ((bPositiveSide ? positive : negative) == 0.6f) return score;
    }
    return std::nullopt;
}

struct WalkCase {
    const char* name;
    double rootScore;
    bool bLeftWalked;
    bool bRightWalked;
};

TEST_F(CBoostingTreePredictTest, RootConfidenceChoosesTheChildrenWalked) {
    const std::optional<float> positiveSixTenths = ScoreGivingFloatSixTenths(true);
    const std::optional<float> negativeSixTenths = ScoreGivingFloatSixTenths(false);
    ASSERT_TRUE(positiveSixTenths && negativeSixTenths);
    const WalkCase cases[] = {
        {"P+ 0.55: both", ScoreForPositive(0.55), true, true},
        {"P+ 0.5: both", 0.0, true, true},
        {"P+ 0.45: both", ScoreForPositive(0.45), true, true},
        {"P+ 0.7: left only", ScoreForPositive(0.7), true, false},
        {"P+ 0.3: right only", ScoreForPositive(0.3), false, true},
        // 0.6f lies above the double 0.6: already confident.
        {"P+ 0.6f: left only", *positiveSixTenths, true, false},
        {"P- 0.6f: right only", *negativeSixTenths, false, true},
    };
    const double leftScore = ScoreForPositive(0.8);
    const double rightScore = ScoreForPositive(0.25);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CBoostingTree fresh;  // an empty cache, to count the files read
        fresh.m_szName = "Color";
        Use(fresh);
        // Copying the fresh tree over m_tree drops the models and the parse count of the case
        // before, and the helpers go on using m_tree.
        m_tree = fresh;
        WriteNode(1, test.rootScore);
        WriteNode(2, leftScore);
        WriteNode(3, rightScore);  // exists even when it must not be used
        SetEntry(2, 0.9f, 0.1f);
        SetEntry(3, 0.35f, 0.65f);
        // Grandchildren as an error-free training leaves them: nodes 2 and 3 give their own pair.
        for (const int node : {4, 6}) SetEntry(node, 1.0f, 0.0f);
        for (const int node : {5, 7}) SetEntry(node, 0.0f, 1.0f);

        // For P+ 0.7 the left pair is (0.8, 0.2) from the file and the right pair (0.35, 0.65)
        // from the entry, so P+ becomes 0.7 * 0.8 + 0.3 * 0.35 = 0.665. Reading node 3's file by
        // mistake would give 0.635.
        const ProbabilityPair left = test.bLeftWalked ? PairOfScore(leftScore) : Entry(2);
        const ProbabilityPair right = test.bRightWalked ? PairOfScore(rightScore) : Entry(3);
        ExpectPair(Walk(), Blend(PairOfScore(test.rootScore), left, right));
        // The root is always read. Nodes 4 to 7 have no files and add nothing to the count.
        EXPECT_EQ(m_tree.GetModelCache().GetParseCount(),
                  1 + int{test.bLeftWalked} + int{test.bRightWalked});
    }
}

TEST_F(CBoostingTreePredictTest, WalkStopsAtTheLeaves) {
    // A confident chain 1 -> 2 -> 4 -> 8; files for 16 and 17 would be children of node 8.
    const double score = ScoreForPositive(0.9);
    for (const int node : {1, 2, 4, 8, 16, 17}) WriteNode(node, score);
    SetEntry(3, 0.2f, 0.8f);
    SetEntry(5, 0.6f, 0.4f);
    SetEntry(9, 0.7f, 0.3f);
    const ProbabilityPair own = PairOfScore(score);
    // Worked from the bottom up with own (0.9, 0.1): P+ is 0.88 at node 4, 0.852 at node 2 and
    // 0.7868 at the root.
    const ProbabilityPair at4 = Blend(own, own, Entry(9));
    const ProbabilityPair at2 = Blend(own, at4, Entry(5));
    ExpectPair(Walk(), Blend(own, at2, Entry(3)));
    // Nodes 1, 2, 4 and 8; a walk past the leaf would have read a fifth file.
    EXPECT_EQ(m_tree.GetModelCache().GetParseCount(), 4);
    ExpectPair(Walk(8), own);  // a leaf in tree mode: its own pair
}

TEST_F(CBoostingTreePredictTest, NodeWithoutUsableModelAnswersFromItsEntry) {
    const std::optional<std::string> cases[] = {
        std::nullopt,  // no file at all
        "",
        "<?xml version=\"1.0\"?>\n<opencv_storage>\n<opencv_ml_boost>\n<format>3</fo",
        "<?xml version=\"1.0\"?>\n<opencv_storage>\n<other>1</other>\n</opencv_storage>\n",
        ConstantModelText(1.0, 32),  // a model for another dimension
    };
    SetEntry(1, 0.3f, 0.7f);
    WriteNode(2, 2.0);  // never reached: a node without model has no walk below it
    for (const auto& text : cases) {
        SCOPED_TRACE(text ? text->substr(0, 60) : "no file");
        std::filesystem::remove(m_tree.NodePath(1));
        if (text) ReplaceFile(m_tree.NodePath(1), *text);
        // Starts at values no probability can have, so outputs left unwritten would be noticed.
        // The class 0 means that no model answered.
        ProbabilityPair pair{-1.0f, -1.0f};
        EXPECT_EQ(m_tree.Predict(1, kDim, m_features.data(), pair.positive, pair.negative, true),
                  0.0f);
        ExpectPair(pair, Entry(1));
        ExpectPair(Walk(), Entry(1));
    }
}

TEST_F(CBoostingTreePredictTest, NodeOnlyModeGivesTheModelsClassAndOwnPair) {
    // 1.5 gives P+ of about 0.953 and class 1, -0.75 about 0.182 and class -1. Both use the same
    // path and tree, so a stale cached model would fail the second round.
    for (const double score : {1.5, -0.75}) {
        SCOPED_TRACE(score);
        WriteNode(1, score);
        ProbabilityPair pair;
        EXPECT_EQ(m_tree.Predict(1, kDim, m_features.data(), pair.positive, pair.negative, true),
                  score > 0 ? 1.0f : -1.0f);
        ExpectPair(pair, PairOfScore(score));
    }
}

}  // namespace
