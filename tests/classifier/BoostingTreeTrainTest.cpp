/*
 * Trains trees on generated rows and checks which node files appear, which class fractions are
 * stored and what Predict then answers. Clean clusters give a root without errors, while identical
 * rows with mixed labels force errors that send samples on to the children. Node n has the
 * children 2n on the left and 2n + 1 on the right, and samples go to the side or sides that the
 * node's probabilities choose. The fractions are compared exactly, as the same float divisions are
 * made here.
 */
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <set>

#include "BoostTestSupport.h"

namespace {

constexpr int kDim = CSampleRows::kDim;

class CBoostingTreeTrainTest : public CTempFolderTest {
  protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_tree.m_szName = "Color";
        Use(m_tree);
    }

    // Positives around +1 and negatives around -1: any single feature separates them.
    void AddSeparatedClusters(CSampleRows& rows, int positives, int negatives) {
        // The values lie within 0.5 of their centers, so positives stay at 0.5 or above and
        // negatives at -0.5 or below, with 0 free for the inseparable rows.
        rows.AddCluster(1, positives, 1.0f, 0.5f, m_rng);
        rows.AddCluster(-1, negatives, -1.0f, 0.5f, m_rng);
    }

    float NodeOnlyClass(const std::vector<float>& features) {
        float positive = 0.0f;
        float negative = 0.0f;
        return m_tree.Predict(1, kDim, features.data(), positive, negative, true);
    }

    CBoostingTree m_tree;
    // A fixed seed gives each test the same rows on every run.
    std::mt19937 m_rng{12345};
};

TEST_F(CBoostingTreeTrainTest, ErrorFreeRootWritesOneFileAndPureChildEntries) {
    CSampleRows rows;
    AddSeparatedClusters(rows, 30, 20);
    ASSERT_TRUE(m_tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows()));

    EXPECT_EQ(NodeFiles("Color"), std::set<int>{1});
    EXPECT_EQ(Entries(), 1);  // no temporary file left behind
    EXPECT_EQ(m_tree.m_classFractions[1][0], 30.0f / 50.0f);
    EXPECT_EQ(m_tree.m_classFractions[1][1], 20.0f / 50.0f);
    // The left child received only positives and the right only negatives. Such pure children need
    // no model, so their entries alone are written.
    EXPECT_EQ(m_tree.m_classFractions[2][0], 1.0f);
    EXPECT_EQ(m_tree.m_classFractions[2][1], 0.0f);
    EXPECT_EQ(m_tree.m_classFractions[3][0], 0.0f);
    EXPECT_EQ(m_tree.m_classFractions[3][1], 1.0f);
    // The root alone decides, and the walk gives its own pair.
    float nodePositive = 0.0f;
    float nodeNegative = 0.0f;
    EXPECT_EQ(m_tree.Predict(1, kDim, rows.Row(0).data(), nodePositive, nodeNegative, true), 1.0f);
    float treePositive = 0.0f;
    float treeNegative = 0.0f;
    m_tree.Predict(1, kDim, rows.Row(0).data(), treePositive, treeNegative, false);
    // Exact equality holds because the blend multiplies by 1 and 0: P+ * 1 + P- * 0 is P+ itself.
    EXPECT_EQ(treePositive, nodePositive);
    EXPECT_EQ(treeNegative, nodeNegative);
    // The negatives were added last, so the final row is one of them.
    EXPECT_EQ(NodeOnlyClass(rows.Row(rows.Count() - 1)), -1.0f);
}

struct FailedTrainingCase {
    const char* name;
    std::vector<int> labels;
    float expectedPositive;
    float expectedNegative;
};

TEST_F(CBoostingTreeTrainTest, OneClassAndEmptyTrainingFailWithoutFile) {
    const std::vector<int> unlabelledAndNormal = {0, 0, 0, 0, 0, -1, -1, -1, -1, -1};
    // The root's fractions are written even though training fails. Unlabelled samples count in the
    // total but in neither class: five of them with five normal ones give 0/10 and 5/10, which do
    // not add up to 1.
    const FailedTrainingCase cases[] = {
        {"only spam", std::vector<int>(20, 1), 1.0f, 0.0f},
        {"only normal", std::vector<int>(20, -1), 0.0f, 1.0f},
        {"unlabelled and normal", unlabelledAndNormal, 0.0f, 0.5f},
        {"single sample", {1}, 1.0f, 0.0f},
        {"no sample", {}, 0.5f, 0.5f},  // 0/0 is not written; the initial entry stays
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CBoostingTree tree;
        tree.m_szName = "Color";
        Use(tree);
        CSampleRows rows;
        for (const int label : test.labels)
            rows.AddCluster(label, 1, label > 0 ? 1.0f : -1.0f, 0.5f, m_rng);

        EXPECT_FALSE(tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows()));
        EXPECT_EQ(Entries(), 0);
        EXPECT_EQ(tree.m_classFractions[1][0], test.expectedPositive);
        EXPECT_EQ(tree.m_classFractions[1][1], test.expectedNegative);
        const std::vector<float> probe(kDim, 1.0f);
        float positive = -1.0f;
        float negative = -1.0f;
        // Without a model the class is 0 and the pair comes from the entry just checked.
        EXPECT_EQ(tree.Predict(1, kDim, probe.data(), positive, negative, true), 0.0f);
        EXPECT_EQ(positive, test.expectedPositive);
        EXPECT_EQ(negative, test.expectedNegative);
    }
}

// The rows that no model can separate make the root err and land, with P+ near their share of
// positives, on one or both sides; everything else is routed with near certainty.
struct ChildCase {
    const char* name;
    int cleanPositives;
    std::vector<int> inseparable;
    int gathered;  // samples routed to the left child
    int gatheredPositives;
    int gatheredNegatives;
    bool bLeftTrained;
};

TEST_F(CBoostingTreeTrainTest, ChildIsTrainedOnlyFromElevenLabelledSamplesWithTwoOfEachClass) {
    // In the first case 7 clean positives and 4 inseparable rows make 11 on the left, 9 positive
    // and 2 negative, just enough to train. One positive fewer makes 10 and no model. The
    // unlabelled row of the fourth case counts among the 15 gathered but prevents training, while
    // the same number with labels throughout is trained.
    const ChildCase cases[] = {
        {"eleven gathered", 7, {1, 1, -1, -1}, 11, 9, 2, true},
        {"ten gathered", 6, {1, 1, -1, -1}, 10, 8, 2, false},
        {"one negative", 9, {1, 1, -1}, 12, 11, 1, false},
        {"one unlabelled", 9, {1, 1, 1, -1, -1, 0}, 15, 12, 2, false},
        {"all labelled", 9, {1, 1, 1, -1, -1, -1}, 15, 12, 3, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Files left by the case before would be counted as this one's, so the folder is emptied
        // first.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            std::filesystem::remove(entry.path());
        CBoostingTree tree;
        tree.m_szName = "Color";
        Use(tree);
        CSampleRows rows;
        rows.AddCluster(1, test.cleanPositives, 1.0f, 0.5f, m_rng);
        rows.AddCluster(-1, 20, -1.0f, 0.5f, m_rng);
        // These rows sit at 0, between the clusters, and are equal in every feature, so no split
        // can part them.
        rows.AddCopies(test.inseparable, 0.0f);

        ASSERT_TRUE(tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows()));
        EXPECT_EQ(NodeFiles("Color").count(2), test.bLeftTrained ? 1u : 0u);
        EXPECT_EQ(tree.m_classFractions[2][0],
                  static_cast<float>(test.gatheredPositives) / static_cast<float>(test.gathered));
        EXPECT_EQ(tree.m_classFractions[2][1],
                  static_cast<float>(test.gatheredNegatives) / static_cast<float>(test.gathered));
    }
}

TEST_F(CBoostingTreeTrainTest, LeavesGetNoChildren) {
    // Inseparable rows with both labels reach every level; the splitting stops at nodes 8-15.
    CSampleRows rows;
    AddSeparatedClusters(rows, 20, 20);
    rows.AddCopies({1, 1, 1, -1, -1, -1}, 0.0f);
    ASSERT_TRUE(m_tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows()));

    // The clean positives and the 6 inseparable rows, 26 in all, go down the left edge through 2,
    // 4 and 8; the negatives with the same 6 go down the right through 3, 7 and 15. Nodes 16 or 31
    // would gather just as many, so their absence comes from the depth limit and not from a lack
    // of samples.
    EXPECT_EQ(NodeFiles("Color"), (std::set<int>{1, 2, 3, 4, 7, 8, 15}));
    // Node 2's right side got only the 6 inseparable rows: too few to train, entry written.
    EXPECT_EQ(m_tree.m_classFractions[5][0], 0.5f);
    EXPECT_EQ(m_tree.m_classFractions[5][1], 0.5f);
}

TEST_F(CBoostingTreeTrainTest, TrainingAgainReplacesTheNodeFile) {
    CSampleRows rows;
    AddSeparatedClusters(rows, 20, 20);
    ASSERT_TRUE(m_tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows()));
    const std::vector<float> spamLike(kDim, 1.0f);
    ASSERT_EQ(NodeOnlyClass(spamLike), 1.0f);
    struct stat before {};
    ASSERT_EQ(stat(Here("Color_BoostNode1.xml").c_str(), &before), 0);

    // Copied because Labels() gives read-only access, and the first labels stay as they were.
    std::vector<int> swapped(rows.Labels(), rows.Labels() + rows.Count());
    for (int& label : swapped) label = -label;  // the same rows with the classes exchanged
    ASSERT_TRUE(m_tree.Train(1, rows.Count(), kDim, swapped.data(), rows.Rows()));

    struct stat after {};
    ASSERT_EQ(stat(Here("Color_BoostNode1.xml").c_str(), &after), 0);
    // A different inode shows that a new file took the old one's place; writing into the existing
    // file would have kept the number.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(NodeFiles("Color"), std::set<int>{1});
    // The same tree object must answer from the second model, not from the one it held after the
    // first training.
    EXPECT_EQ(NodeOnlyClass(spamLike), -1.0f);
    CBoostingTree reader;  // answers from the file alone
    reader.m_szName = "Color";
    Use(reader);
    float positive = 0.0f;
    float negative = 0.0f;
    EXPECT_EQ(reader.Predict(1, kDim, spamLike.data(), positive, negative, true), -1.0f);
}

TEST_F(CBoostingTreeTrainTest, TrainedModelIsCachedAndAnswersBitForBitLikeItsFile) {
    // Overlapping classes, so the sums spread over many values instead of saturating.
    CSampleRows rows;
    rows.AddCluster(1, 60, 0.2f, 1.0f, m_rng);
    rows.AddCluster(-1, 60, -0.2f, 1.0f, m_rng);
    const int leaf = CBoostingTree::kFirstLeaf;  // a leaf trains alone, without children
    ASSERT_TRUE(m_tree.Train(leaf, rows.Count(), kDim, rows.Labels(), rows.Rows()));

    // Training itself must have put the model in the cache: the lookup finds it while the parse
    // count is still 0.
    const cv::Ptr<cv::ml::Boost> cached = m_tree.GetModelCache().Lookup(m_tree.NodePath(leaf));
    ASSERT_TRUE(cached);
    EXPECT_EQ(m_tree.GetModelCache().GetParseCount(), 0);
    // Loaded by OpenCV directly, past the tree's cache, so the two models compared are separate
    // objects.
    const auto loaded = cv::Algorithm::load<cv::ml::Boost>(m_tree.NodePath(leaf));
    ASSERT_TRUE(loaded);

    CSampleRows probes;
    probes.AddCluster(1, 40, 0.0f, 1.5f, m_rng);
    std::set<float> distinctSums;
    // The probes were not trained on, so they also test points between and beyond the training
    // rows.
    for (CSampleRows* set : {&rows, &probes}) {
        for (int i = 0; i < set->Count(); ++i) {
            // The Mat only wraps the row's memory, and its constructor wants a non-const pointer;
            // predict reads the sample without changing it.
            const cv::Mat sample(1, kDim, CV_32F, const_cast<float*>(set->Row(i).data()));
            const float cachedSum =
                cached->predict(sample, cv::noArray(), cv::ml::DTrees::PREDICT_SUM);
            const float loadedSum =
                loaded->predict(sample, cv::noArray(), cv::ml::DTrees::PREDICT_SUM);
            // Comparing the bits is stricter than comparing floats, which would take 0.0 and -0.0
            // as equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(cachedSum),
                      std::bit_cast<std::uint32_t>(loadedSum));
            EXPECT_EQ(cached->predict(sample), loaded->predict(sample));
            distinctSums.insert(cachedSum);
        }
    }
    // Guards the test itself: if nearly all sums were alike, equal answers would prove little.
    EXPECT_GT(distinctSums.size(), 20u);
}

}  // namespace
