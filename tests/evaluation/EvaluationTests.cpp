/*
 * Runs image classification, test-set evaluation and training-feature extraction with small inputs
 * whose results can be worked out by hand. The classification and evaluation tests pin both trees
 * to chosen probabilities, so the decisions depend on the combining rule and not on image content.
 * Samples share one plain image and differ in their names, from which their labels follow. The
 * tests that use samples add them first, then assign index lists that refer to them by position,
 * and finally check both the set's members and the text files written to the temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "evaluation/ClassifyImage.h"
#include "evaluation/TestSetEvaluation.h"
#include "platform/WorkFolder.h"
#include "sampleset/SampleSet.h"
#include "tests/TempDir.h"

namespace {

// With no model files the trees answer from their root fraction entries, which makes each
// tree's positive probability whatever the test sets.
void FixAnswers(CSampleSet& set, float colour, float gradient) {
    const float positive[2] = {colour, gradient};
    for (int k = 0; k < 2; ++k) {
        set.m_trees[k].m_szName = k == 0 ? "NoColorModel" : "NoGradientModel";
        // The two entries are complementary and sum to one: a colour value of 0.9 is stored as 0.9
        // and 0.1.
        set.m_trees[k].m_classFractions[1][0] = positive[k];
        set.m_trees[k].m_classFractions[1][1] = 1.0f - positive[k];
    }
}

int CountLines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

struct Fixture {
    Fixture() { set.UseRun(nullptr, &work); }
    std::string Here(const char* name) const { return (dir.path / name).string(); }

    // Declaration order matters: work is built from dir.path, so dir must come first, and
    // destruction in reverse order keeps both alive until set is gone.
    TempDir dir;
    zv::CWorkFolder work{dir.path};
    CSampleSet set;
    // cv::Mat takes rows before columns, so this image is 16 wide and 12 high, matching the 16 and
    // 12 given to AddSample.
    cv::Mat image = cv::Mat(12, 16, CV_8UC3, cv::Scalar(30, 60, 90));

    // Samples with the given names; the images of names starting with "gone" are never written.
    void Add(std::initializer_list<const char16_t*> names) {
        set.SetFolder(dir.path.u16string() + u"/", u"*.png");
        for (const auto* name : names) {
            const std::u16string n(name);
            // The search matches anywhere in the name, so 2gone.png is still added as a sample but
            // has no file to load.
            if (n.find(u"gone") == std::u16string::npos)
                cv::imwrite((dir.path / std::filesystem::path(n)).string(), image);
            set.AddSample(n, 16, 12, false);
        }
        set.m_nImages = static_cast<int>(set.m_fileNames.size());
    }
};

}  // namespace

TEST(ClassifyImage, SpamOnlyWhenBothTreesAreAboveOneHalf) {
    Fixture f;
    const struct {
        float colour, gradient, decision;
    } cases[] = {{0.99f, 0.5f, -1},
                 {0.5f, 0.99f, -1},
                 {0.51f, 0.51f, 1},
                 {0.2f, 0.9f, -1},
                 {0.5f, 0.5f, -1}};
    for (const auto& c : cases) {
        FixAnswers(f.set, c.colour, c.gradient);
        float positive[2] = {0, 0};
        EXPECT_EQ(ClassifyImage(f.set, f.image, false, positive), c.decision)
            << c.colour << " " << c.gradient;
        EXPECT_FLOAT_EQ(positive[0], c.colour);
        EXPECT_FLOAT_EQ(positive[1], c.gradient);
    }
    EXPECT_FALSE(std::filesystem::exists(f.Here("TestFeature_C.txt"))) << "nothing recorded unless asked";
}

TEST(EvaluateTestSet, CountsOverallAndPerKindLeavingOutUnloadableImages) {
    Fixture f;
    f.Add({u"1spam.png", u"zzz_normal.png", u"photo.png", u"2gone.png", u"zzz_also.png"});
    f.set.m_testIndices = {0, 1, 2, 3, 4};
    // This stale entry and the one default score below must both be replaced by the run, not added
    // to.
    f.set.m_errorIndices = {3};
    FixAnswers(f.set, 0.9f, 0.2f);  // colour says spam, gradient says normal: normal overall

    TestCounts c;
    std::vector<SampleScore> scores = {{}};
    ASSERT_TRUE(EvaluateTestSet(f.set, c, &scores));
    EXPECT_EQ(c.all.Tested(), 4) << "the missing image is left out";
    ASSERT_EQ(scores.size(), 4u) << "one score per tested sample, none left from before";
    // Pairs of sample index and label: 1spam.png gives 1, the zzz names give -1 and photo.png
    // gives 0. Index 3 is absent because its image cannot be loaded.
    const int expected[4][2] = {{0, 1}, {1, -1}, {2, 0}, {4, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scores[i].sample, expected[i][0]);
        EXPECT_EQ(scores[i].label, expected[i][1]);
        EXPECT_FLOAT_EQ(scores[i].positive[kColorFeature], 0.9f);
        EXPECT_FLOAT_EQ(scores[i].positive[kGradientFeature], 0.2f);
        EXPECT_EQ(scores[i].decision, -1.0f);
    }
    // Four tested less one passed spam and no blocked normals leaves 3, so an unlabelled image
    // counts as correct whatever the decision.
    EXPECT_EQ(c.all.Correct(), 3) << "both normal images and the unlabelled one";
    EXPECT_EQ(c.all.Spam(), 1);
    EXPECT_EQ(c.all.Normal(), 2);
    EXPECT_EQ(c.all.spamPassed, 1);
    EXPECT_EQ(c.all.normalBlocked, 0);
    // Judged alone, the colour tree at 0.9 blocks both normal images, and the gradient tree at 0.2
    // passes the one spam image.
    EXPECT_EQ(c.byKind[kColorFeature].normalBlocked, 2);
    EXPECT_EQ(c.byKind[kGradientFeature].normalBlocked, 0);
    EXPECT_EQ(c.byKind[kColorFeature].spamPassed, 0);
    EXPECT_EQ(c.byKind[kGradientFeature].spamPassed, 1);
    EXPECT_EQ(f.set.m_errorIndices, std::vector<int>{0});
    EXPECT_EQ(f.set.m_nCurrentImage, 4);

    // Each tested image adds one two-line record per kind, under its sample index.
    EXPECT_EQ(CountLines(f.Here("TestFeature_C.txt")), 8);
    EXPECT_EQ(CountLines(f.Here("TestFeature_G.txt")), 8);
    std::ifstream records(f.Here("TestFeature_G.txt"));
    std::string first;
    std::getline(records, first);
    EXPECT_EQ(first, "   0  1");

    WriteErrorSet(f.set);
    WriteErrorSet(f.set);
    std::ifstream errors(f.Here("ErrorSet.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);) lines.push_back(line);
    // Each call writes a heading and two lines for the single error, so six lines show that the
    // second call appends.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("Error Set of image names at ", 0), 0u);
    EXPECT_EQ(lines[0].back(), ' ');
    EXPECT_EQ(lines[1], "   0  1");
    EXPECT_EQ(lines[2], "1spam.png,cname");
}

TEST(ExtractTrainingFeatures, KeepsEveryRowWithTheSampleItCameFrom) {
    Fixture f;
    f.Add({u"1a.png", u"1gone.png", u"zzz_b.png"});
    f.set.m_trainIndices = {0, 1, 2};
    f.set.ExtractTrainingFeatures();
    ASSERT_EQ(f.set.m_features[kColorFeature].size(), 2u);
    ASSERT_EQ(f.set.m_features[kGradientFeature].size(), 2u);
    // Row 1 belongs to sample 2, so a row number cannot serve as a sample index once an image has
    // been skipped.
    EXPECT_EQ(f.set.m_featureSamples, (std::vector<int>{0, 2}));
    EXPECT_DOUBLE_EQ(f.set.m_features[kColorFeature][0][0], 1.0) << "one colour: 1.0 then zeros";
    EXPECT_EQ(f.set.m_nCurrentImage, 2);

    f.set.WriteTrainFeatureFiles();
    std::ifstream in(f.Here("TrainFeature_C.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "   0  1");
    EXPECT_EQ(lines[2], "   2 -1") << "the row after a skipped image stays with its own sample";
    // Each value takes 11 characters, with a three-digit exponent, plus two spaces, so 26
    // characters cover the first two values.
    EXPECT_EQ(lines[1].substr(0, 26), "1.0000e+000  0.0000e+000  ");
}
