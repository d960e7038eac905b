/*
 * Tests that a tree parses a node's model file once and again only when the file has changed. The
 * fixture asks the root node alone for its answer, using constant models whose score does not
 * depend on the features, so each answer tells which file content was used. The parse count of the
 * tree's cache then shows how often a file was really read. Further tests cover equal file names
 * in two folders and nodes the tree has just trained itself.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "BoostTestSupport.h"

namespace {

constexpr int kDim = 64;

class CNodeModelCacheTest : public CTempFolderTest {
  protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_tree.m_szName = "Gradient";
        Use(m_tree);
        // The answer of a root without a model. It is neither even nor the pair of a score used
        // below, so falling back to it is noticeable.
        m_tree.m_classFractions[1][0] = 0.2f;
        m_tree.m_classFractions[1][1] = 0.8f;
    }

    ProbabilityPair NodeOnly() {
        ProbabilityPair pair;
        // Node 1 only: the walk into the children is left out, so the parse count concerns a
        // single file.
        m_tree.Predict(1, kDim, m_features.data(), pair.positive, pair.negative, true);
        return pair;
    }
    std::string RootFile() const { return m_tree.NodePath(1); }

    CBoostingTree m_tree;
    std::vector<float> m_features = std::vector<float>(kDim, -0.5f);
};

void ExpectPair(const ProbabilityPair& actual, const ProbabilityPair& expected) {
    EXPECT_EQ(actual.positive, expected.positive);
    EXPECT_EQ(actual.negative, expected.negative);
}

TEST_F(CNodeModelCacheTest, UnchangedFileIsParsedOnce) {
    const char* const texts[] = {"valid", "damaged"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A new tree starts with a parse count of 0. It also loses the name and the shares from
        // SetUp, which is why the damaged file is expected to give 0.5 and 0.5.
        m_tree = CBoostingTree();
        m_tree.m_szName = "Gradient";
        Use(m_tree);
        const bool bValid = std::string(text) == "valid";
        ReplaceFile(RootFile(), bValid ? ConstantModelText(0.4) : std::string("<?xml ver"));
        const ProbabilityPair expected = bValid ? PairOfScore(0.4) : ProbabilityPair{0.5f, 0.5f};
        for (int i = 0; i < 1000; ++i) ExpectPair(NodeOnly(), expected);
        // A failed parse is remembered like a good one: 1000 calls on the damaged file also cost
        // one attempt.
        EXPECT_EQ(m_tree.GetModelCache().GetParseCount(), 1);
    }
}

struct timespec ModifiedTime(const std::string& fileName) {
    struct stat info {};
    // EXPECT, because the ASSERT macros return without a value and so work only in void functions.
    EXPECT_EQ(stat(fileName.c_str(), &info), 0);
    return info.st_mtim;
}

void SetModifiedTime(const std::string& fileName, const struct timespec& time) {
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, fileName.c_str(), times, 0), 0);
}

// Each change below differs from the file before it in one part of its identity only.
TEST_F(CNodeModelCacheTest, NodeFollowsItsFile) {
    const ProbabilityPair entry{0.2f, 0.8f};
    ExpectPair(NodeOnly(), entry);

    // A file that appears is used at the next evaluation.
    const std::string first = ConstantModelText(0.25);
    ReplaceFile(RootFile(), first);
    ExpectPair(NodeOnly(), PairOfScore(0.25));

    // Renamed into place, same size and modification time: only the inode differs.
    const std::string second = ConstantModelText(0.75);
    // Were the sizes different, the size alone could give the change away and the inode would go
    // untested.
    ASSERT_EQ(second.size(), first.size());
    const struct timespec firstTime = ModifiedTime(RootFile());
    const std::string tempName = RootFile() + ".new";
    // The old file still exists while this one is created, so the two cannot share an inode.
    std::ofstream(tempName, std::ios::binary) << second;
    // Set before the rename, which keeps the time: the new file never appears under its name with
    // another one.
    SetModifiedTime(tempName, firstTime);
    std::filesystem::rename(tempName, RootFile());
    ExpectPair(NodeOnly(), PairOfScore(0.75));

    // Rewritten in place, same size, within the same second: only the nanoseconds differ.
    const std::string third = ConstantModelText(-1.5);
    ASSERT_EQ(third.size(), first.size());
    // Truncating keeps the inode. The temporary stream closes at the end of the statement, so the
    // time set afterwards is not overwritten by a late flush.
    std::ofstream(RootFile(), std::ios::binary | std::ios::trunc) << third;
    struct timespec thirdTime = firstTime;
    // One nanosecond down, or up from 0, stays within the same second: 500 becomes 499, and 0
    // becomes 1 rather than an invalid -1.
    thirdTime.tv_nsec += thirdTime.tv_nsec > 0 ? -1 : 1;
    SetModifiedTime(RootFile(), thirdTime);
    ExpectPair(NodeOnly(), PairOfScore(-1.5));

    // Rewritten in place with the same modification time: only the size differs.
    std::ofstream(RootFile(), std::ios::binary | std::ios::trunc) << ConstantModelText(-1.25);
    SetModifiedTime(RootFile(), thirdTime);
    ExpectPair(NodeOnly(), PairOfScore(-1.25));

    // A removed file leaves the node without model.
    std::filesystem::remove(RootFile());
    ExpectPair(NodeOnly(), entry);
    // One parse for each content, 0.25, 0.75, -1.5 and -1.25; the missing file at the start and at
    // the end costs none.
    EXPECT_EQ(m_tree.GetModelCache().GetParseCount(), 4);
}

TEST_F(CNodeModelCacheTest, SameNameInAnotherFolderIsAnotherFile) {
    const zv::CWorkFolder first(m_folder / "first");
    const zv::CWorkFolder second(m_folder / "second");
    std::filesystem::create_directories(first.Path());
    std::filesystem::create_directories(second.Path());
    // RootFile builds its path from the current work folder, so the folder is switched before each
    // write.
    m_tree.m_pWorkFolder = &first;
    ReplaceFile(RootFile(), ConstantModelText(1.0));
    m_tree.m_pWorkFolder = &second;
    ReplaceFile(RootFile(), ConstantModelText(-1.0));

    for (int round = 0; round < 3; ++round) {
        m_tree.m_pWorkFolder = &first;
        ExpectPair(NodeOnly(), PairOfScore(1.0));
        m_tree.m_pWorkFolder = &second;
        ExpectPair(NodeOnly(), PairOfScore(-1.0));
    }
    // Both folders' models stay cached side by side. A cache keeping one model per node number
    // would parse at every switch, six times here.
    EXPECT_EQ(m_tree.GetModelCache().GetParseCount(), 2);
}

TEST_F(CNodeModelCacheTest, TrainedNodesNeedNoParse) {
    CSampleRows rows;
    std::mt19937 rng(7);
    rows.AddCluster(1, 25, 1.0f, 0.5f, rng);
    rows.AddCluster(-1, 25, -1.0f, 0.5f, rng);
    rows.AddCopies({1, 1, 1, -1, -1, -1}, 0.0f);  // forces children, trained in turn
    ASSERT_TRUE(m_tree.Train(1, rows.Count(), kDim, rows.Labels(), rows.Rows()));
    // Without children the loop below would prove the point for the root only.
    ASSERT_GT(NodeFiles("Gradient").size(), 1u);

    for (int i = 0; i < rows.Count(); ++i) {
        ProbabilityPair pair;
        m_tree.Predict(1, kDim, rows.Row(i).data(), pair.positive, pair.negative, false);
    }
    // Training wrote the node files, yet the walk over them parses none: the trained models are
    // already at hand.
    EXPECT_EQ(m_tree.GetModelCache().GetParseCount(), 0);
}

}  // namespace
