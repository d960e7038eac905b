/*
 * Tests the XML model files a boosting tree keeps, one per node, and how the tree behaves when
 * they are stale, unwritable or unreadable. The fixture trains and queries one tree in a temporary
 * folder: cleanly separable rows yield a lone root, contradictory rows force children. The tests
 * then check which node files remain, what the tree answers and which reports it collected.
 * TakeReports hands the reports over, so a later check sees only new ones. The last test compares
 * a saved model with OpenCV's own output.
 */
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "BoostTestSupport.h"
#include "classifier/NodeModel.h"
#include "platform/FileReplace.h"

namespace {

// The expected report for a model of another dimension spells this out as 64 features, so the two
// must change together.
constexpr int kDim = CSampleRows::kDim;

// Stands in for the write call: it fails as a full disk does, with -1 and errno set, from which
// the "No space left on device" in the expected report comes.
ssize_t FullDisk(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

class CNodeFileTest : public CTempFolderTest {
  protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        // The name becomes the prefix of the node files, here Color_BoostNode1.xml for the root.
        m_tree.m_szName = "Color";
        Use(m_tree);
    }

    // Clean clusters: the root makes no error and trains alone.
    void AddClean(CSampleRows& rows) {
        rows.AddCluster(1, 20, 1.0f, 0.5f, m_rng);
        rows.AddCluster(-1, 20, -1.0f, 0.5f, m_rng);
    }
    // Clean clusters plus rows no model can separate: every level of the tree is trained.
    void AddErring(CSampleRows& rows) {
        AddClean(rows);
        // Six copies of one row, three with each label: whatever a model answers for that row,
        // three of them stay wrong.
        rows.AddCopies({1, 1, 1, -1, -1, -1}, 0.0f);
    }
    bool Train(CSampleRows& rows) {
        return m_tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows());
    }
    // With bNodeOnly the root answers alone; without it the walk goes on into the children.
    ProbabilityPair Predict(const std::vector<float>& features, bool bNodeOnly) {
        ProbabilityPair pair;
        m_tree.Predict(1, kDim, features.data(), pair.positive, pair.negative, bNodeOnly);
        return pair;
    }

    CBoostingTree m_tree;
    std::mt19937 m_rng{777};
};

}  // namespace

TEST_F(CNodeFileTest, ATreeWalksOnlyTheNodeFilesOfItsLastTraining) {
    CSampleRows erring;
    AddErring(erring);
    ASSERT_TRUE(Train(erring));
    // The numbers fit children 2n and 2n+1 under node n: 2, 4, 8 down one side and 3, 7, 15 down
    // the other. Node 5 is not among them, so the file planted next is not from this training.
    ASSERT_EQ(NodeFiles("Color"), (std::set<int>{1, 2, 3, 4, 7, 8, 15}));
    ReplaceFile(Here("Color_BoostNode5.xml"), ConstantModelText(3.0));     // left by someone else
    ReplaceFile(Here("Gradient_BoostNode2.xml"), ConstantModelText(3.0));  // another tree's

    CSampleRows clean;
    AddClean(clean);
    ASSERT_TRUE(Train(clean));
    // The clean training had to remove nodes 2 to 15 of the earlier one and the planted node 5,
    // yet leave the other tree's file alone.
    EXPECT_EQ(NodeFiles("Color"), std::set<int>{1});
    EXPECT_EQ(NodeFiles("Gradient"), std::set<int>{2});
    EXPECT_TRUE(m_tree.TakeReports().empty());
    // An uncertain input walks both children; with none trained, the walk is the root's pair.
    const std::vector<float> uncertain(kDim, 0.0f);
    const ProbabilityPair own = Predict(uncertain, true);
    const ProbabilityPair walked = Predict(uncertain, false);
    // The factors are the untrained children's answers, (1, 0) on the positive side and (0, 1) on
    // the negative, weighted by the root's pair. A root pair of 0.6 and 0.4 gives 0.6 * 1 + 0.4 *
    // 0 = 0.6 again.
    EXPECT_FLOAT_EQ(walked.positive, own.positive * 1.0f + own.negative * 0.0f);
    EXPECT_FLOAT_EQ(walked.negative, own.positive * 0.0f + own.negative * 1.0f);

    // A stale node that cannot be removed fails the training, since the walk could reach it.
    std::filesystem::create_directory(Here("Color_BoostNode5.xml"));
    EXPECT_FALSE(Train(clean));
    EXPECT_EQ(m_tree.TakeReports(),
              std::vector<std::string>{"Cannot remove model file Color_BoostNode5.xml of an "
                                       "earlier training: Is a directory."});
    // Must go before the next training, which would otherwise fail because of the directory and
    // not because of its rows.
    std::filesystem::remove(Here("Color_BoostNode5.xml"));

    // A training that fails at the root leaves no model of this tree at all.
    CSampleRows oneClass;
    oneClass.AddCluster(1, 20, 1.0f, 0.5f, m_rng);
    EXPECT_FALSE(Train(oneClass));
    EXPECT_TRUE(NodeFiles("Color").empty());
}

TEST_F(CNodeFileTest, AModelThatCannotBeWrittenFailsTheTrainingAndLeavesNoFile) {
    CSampleRows rows;
    AddErring(rows);
    zv::SetWriteFunctionForTesting(&FullDisk);
    // The result is kept and checked only after the real write function is back, so no assertion
    // can leave the failing one installed.
    const bool trained = Train(rows);
    zv::SetWriteFunctionForTesting(nullptr);
    EXPECT_FALSE(trained);
    EXPECT_TRUE(m_tree.FileWriteFailed());
    EXPECT_EQ(Entries(), 0) << "no model and no temporary file";
    EXPECT_EQ(m_tree.TakeReports(),
              std::vector<std::string>{
                  "Cannot write model file Color_BoostNode1.xml: No space left on device."});

    // A child that cannot be written fails the whole training: the root's file goes too.
    std::filesystem::create_directory(Here("Color_BoostNode2.xml"));
    // Erring rows need node 2, so the directory in its place is reported as a failed write. In the
    // test above, node 5 was not needed and the same obstacle was a failed removal.
    EXPECT_FALSE(Train(rows));
    EXPECT_TRUE(m_tree.FileWriteFailed());
    EXPECT_EQ(NodeFiles("Color"), std::set<int>{2}) << "only the directory";
    EXPECT_EQ(m_tree.TakeReports(), std::vector<std::string>{"Cannot write model file "
                                                             "Color_BoostNode2.xml: not a regular "
                                                             "file."});
    std::filesystem::remove(Here("Color_BoostNode2.xml"));
    EXPECT_TRUE(Train(rows));
    // The flag describes the latest training: a successful one clears it.
    EXPECT_FALSE(m_tree.FileWriteFailed());
}

TEST_F(CNodeFileTest, AnUnreadableNodeFileIsReportedOncePerFile) {
    const std::string model = ConstantModelText(2.0);
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // The half model breaks off in the middle of its XML. The last case is a well-formed model,
    // but for 32 features instead of 64. The directory case leaves its text unused.
    const Case cases[] = {
        {"junk", "no model in here", "it holds no readable boosting model"},
        {"half", model.substr(0, model.size() / 2), "it holds no readable boosting model"},
        {"empty", "", "the file is empty"},
        {"directory", "", "Is a directory"},
        {"another dimension", ConstantModelText(2.0, 32), "its model does not take 64 features"},
    };
    const std::vector<float> probe(kDim, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a file or a directory here; remove_all clears both and
        // accepts a missing path.
        std::filesystem::remove_all(Here("Color_BoostNode1.xml"));
        if (std::string(c.name) == "directory")
            std::filesystem::create_directory(Here("Color_BoostNode1.xml"));
        else
            ReplaceFile(Here("Color_BoostNode1.xml"), c.text);
        // A new tree for each case, so that nothing remembered about the previous file can hide a
        // report.
        CBoostingTree tree;
        tree.m_szName = "Color";
        Use(tree);
        // Row 1 belongs to the root, with the positive share first. These shares differ from the
        // even 0.5 of a new tree, and 0.25 is exact in a float, so the check below can use plain
        // equality.
        tree.m_classFractions[1][0] = 0.25f;
        tree.m_classFractions[1][1] = 0.75f;
        for (int k = 0; k < 3; ++k) {
            ProbabilityPair pair;
            tree.Predict(1, kDim, probe.data(), pair.positive, pair.negative, false);
            EXPECT_EQ(pair.positive, 0.25f) << "still answered as untrained";
        }
        // Three predictions met the same bad file, but the list must hold exactly one report.
        EXPECT_EQ(
            tree.TakeReports(),
            std::vector<std::string>{std::string("Cannot read model file Color_BoostNode1.xml: ") +
                                     c.reason + "; the node is treated as untrained."});
    }
    // A missing file is an untrained node, nothing to report.
    std::filesystem::remove_all(Here("Color_BoostNode1.xml"));
    Predict(probe, false);
    EXPECT_TRUE(m_tree.TakeReports().empty());
}

TEST_F(CNodeFileTest, ASavedModelIsByteForByteWhatOpenCvWrites) {
    CSampleRows rows;
    AddClean(rows);
    // Both files are written from this one model, so a difference between them can only come from
    // the saving.
    const cv::Ptr<cv::ml::Boost> model =
        TrainNodeModel(rows.Count(), kDim, rows.Labels(), rows.Rows());
    ASSERT_TRUE(model);
    model->save(Here("opencv.xml"));
    std::string error;
    ASSERT_TRUE(SaveNodeModel(*model, Here("ours.xml"), error)) << error;
    const auto read = [this](const char* name) {
        std::ifstream in(Here(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read("ours.xml"), read("opencv.xml"));
}
