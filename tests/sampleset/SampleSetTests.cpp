/*
 * Checks how CSampleSet labels and inserts names, keeps its counters, loads images and splits
 * samples into training and test indices. Names, labels, widths and heights are parallel vectors
 * indexed by sample. AddSample fills them and the two label counters but leaves m_nImages to its
 * caller, while ProbeAndAddImage keeps that count itself. Sorted insertion is compared with a
 * plain walk written here, and splits with fixed index lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "sampleset/SampleSet.h"
#include "tests/TempDir.h"

namespace {

std::vector<std::u16string> Names(const CSampleSet& set) {
    return set.m_fileNames;
}

// Folds A to Z only, so é and É stay two different names.
std::u16string Lower(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// The plain walk from the start with lower-cased copies, as reference for sorted insertion.
void ReferenceInsert(std::vector<std::u16string>& names, const std::u16string& name) {
    // The first name that is equal or greater ends the walk. In an unsorted list an equal name
    // further on is therefore not seen, and a duplicate goes in.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto a = Lower(names[i]), b = Lower(name);
        if (a == b) return;
        if (a > b) {
            names.insert(names.begin() + static_cast<long>(i), name);
            return;
        }
    }
    names.push_back(name);
}

}  // namespace

TEST(SampleSet, LabelRule) {
    const std::pair<const char16_t*, int> cases[] = {
        {u"3flower.jpg", 3},   {u"1a.jpg", 1}, {u"6.jpg", 6},  {u"zzz_beach.jpg", -1},
        {u"ZZZ_beach.jpg", 0}, {u"7x.jpg", 0}, {u"0x.jpg", 0}, {u"photo.jpg", 0},
        {u"zzz", 0},           {u"zzz_", -1},  {u"", 0},       {u"zzza.jpg", 0},
        {u"\u0661x.jpg", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CSampleSet::LabelFromFileName(cases[i].first), cases[i].second) << "case " << i;
}

TEST(SampleSet, SortedInsertionOrdersByLowerCaseAndDropsDuplicates) {
    CSampleSet set;
    for (const auto* name : {u"b.jpg", u"A.jpg", u"c.jpg"}) set.AddSample(name, 1, 2, true);
    EXPECT_EQ(Names(set), (std::vector<std::u16string>{u"A.jpg", u"b.jpg", u"c.jpg"}));
    // Equal to A.jpg once lower-cased, so nothing is added: the first spelling stays, and so does
    // the spam counter, which is 3 because names without a label count as spam.
    set.AddSample(u"a.JPG", 9, 9, true);
    EXPECT_EQ(set.m_fileNames.size(), 3u);
    EXPECT_EQ(set.m_nSpam, 3);
    EXPECT_EQ(set.m_nNormal, 0);
    EXPECT_EQ(set.m_nImages, 0) << "callers own m_nImages";

    CSampleSet appended;
    for (const auto* name : {u"b.jpg", u"A.jpg", u"c.jpg", u"a.JPG"})
        appended.AddSample(name, 1, 2, false);
    EXPECT_EQ(Names(appended),
              (std::vector<std::u16string>{u"b.jpg", u"A.jpg", u"c.jpg", u"a.JPG"}));
}

TEST(SampleSet, BinarySearchGivesTheOrderOfTheLinearWalk) {
    const std::vector<std::u16string> awkward = {
        u"10a.jpg", u"2a.jpg", u"zzz_a.jpg",  u"zzza.jpg", u"ZZZ_B.jpg", u"zzz_A.JPG", u"a",
        u"A_",      u"a_b",    u"ab",         u"Ab",       u"_x",        u"~",         u"[",
        u"\u00e9",  u"\u00c9", u"9",          u"1",        u"1.jpg",     u"1a.jpg",    u"",
        u"Z",       u"z",      u"\U0001F600", u"\uFF21",   u"a.jpg",     u"a.jpeg",    u"a .jpg",
    };
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        auto order = awkward;
        std::shuffle(order.begin(), order.end(), random);
        CSampleSet set;
        std::vector<std::u16string> reference;
        for (const auto& name : order) {
            set.AddSample(name, 1, 1, true);
            ReferenceInsert(reference, name);
        }
        ASSERT_EQ(Names(set), reference);
        ASSERT_EQ(set.m_labels.size(), reference.size());
    }
}

TEST(SampleSet, SortedInsertionAfterAnUnsortedDocumentWalksLinearly) {
    CSampleSet set;
    std::vector<std::u16string> reference;
    for (const auto* name : {u"m.jpg", u"c.jpg", u"x.jpg", u"c.jpg"}) {
        set.AddSample(name, 1, 1, false);
        reference.push_back(name);
    }
    // The held names m, c, x, c are out of order, so a binary search could miss what the walk
    // finds. d.jpg goes before m.jpg; C.JPG then stops at d.jpg and goes in although c.jpg is
    // held; the last x.jpg is dropped because the walk meets its equal before any greater name.
    for (const auto* name : {u"d.jpg", u"C.JPG", u"a.jpg", u"z.jpg", u"x.jpg"}) {
        set.AddSample(name, 1, 1, true);
        ReferenceInsert(reference, name);
    }
    EXPECT_EQ(Names(set), reference);
}

TEST(SampleSet, CountersAccessorsAndReset) {
    CSampleSet set;
    set.SetFolder(u"/samples/", u"*.jpg");
    for (const auto* name : {u"1a.jpg", u"zzz_b.jpg", u"photo.jpg"})
        set.AddSample(name, 4, 3, true);
    set.m_nImages = 3;
    EXPECT_EQ(set.m_nSpam, 2);
    EXPECT_EQ(set.m_nNormal, 1);
    EXPECT_EQ(set.GetLabel(1), 0);  // photo.jpg sorts before zzz_b.jpg
    EXPECT_EQ(set.GetLabel(2), -1);
    EXPECT_EQ(set.GetFilePath(0), u"/samples/1a.jpg");
    for (const int bad : {-1, 3}) {
        EXPECT_EQ(set.GetLabel(bad), 0);
        EXPECT_EQ(set.GetFileName(bad), u"");
        EXPECT_EQ(set.GetFilePath(bad), u"");
        EXPECT_EQ(set.LoadImageByIndex(bad), nullptr);
    }
    // Filled first, so the checks below show that clearing empties the index lists too, while
    // folder and pattern stay.
    set.m_trainIndices = {0};
    set.m_testIndices = {1};
    set.m_errorIndices = {2};
    set.ClearSampleSet();
    EXPECT_EQ(set.m_strFolder, u"/samples/");
    EXPECT_EQ(set.m_strPattern, u"*.jpg");
    EXPECT_EQ(set.m_nImages + set.m_nSpam + set.m_nNormal, 0);
    EXPECT_TRUE(set.m_fileNames.empty() && set.m_labels.empty() && set.m_widths.empty() &&
                set.m_heights.empty());
    EXPECT_TRUE(set.m_trainIndices.empty() && set.m_testIndices.empty() &&
                set.m_errorIndices.empty());
}

TEST(SampleSet, SetLabelKeepsTheCountersWithTheLabelsHeld) {
    CSampleSet set;
    for (const auto* name : {u"1a.jpg", u"2b.jpg", u"zzz_c.jpg"}) set.AddSample(name, 4, 3, true);
    set.m_nImages = 3;
    // The steps build on each other, starting from two spam samples and one normal. The counters
    // move only when a label crosses between -1 and the other values, so 2 to 5 changes neither.
    const struct {
        int sample, label;
        bool changed;
        int nSpam, nNormal;
    } steps[] = {
        {0, -1, true, 1, 2},   // spam to normal
        {2, 0, true, 2, 1},    // normal to unlabelled, which counts with the spam samples
        {1, 5, true, 2, 1},    // within the spam side
        {3, -1, false, 2, 1},  // out of range: nothing changes
        {-1, 4, false, 2, 1},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(set.SetLabel(step.sample, step.label), step.changed) << step.sample;
        EXPECT_EQ(set.m_nSpam, step.nSpam) << step.sample;
        EXPECT_EQ(set.m_nNormal, step.nNormal) << step.sample;
    }
    EXPECT_EQ(set.m_labels, (std::vector<int>{-1, 5, 0}));
}

TEST(SampleSet, LoadImageByIndexKeepsTheCurrentIndexOnFailure) {
    TempDir dir;
    ASSERT_TRUE(
        cv::imwrite((dir.path / "1a.png").string(), cv::Mat(3, 5, CV_8UC3, cv::Scalar(1, 2, 3))));
    CSampleSet set;
    set.SetFolder(dir.path.u16string() + u"/", u"*.png");
    ASSERT_TRUE(
        cv::imwrite((dir.path / "0z.png").string(), cv::Mat(3, 5, CV_8UC3, cv::Scalar(1, 2, 3))));
    set.ProbeAndAddImage(u"1a.png");
    // 0z.png sorts before 1a.png, which moves to index 1. The current index therefore has to be
    // the place of insertion, 0, and not the end of the list.
    set.ProbeAndAddImage(u"0z.png");
    EXPECT_EQ(set.m_nCurrentImage, 0) << "the probed image is named by its sample's index";
    set.ProbeAndAddImage(u"1a.png");
    EXPECT_EQ(set.m_nCurrentImage, 1) << "a duplicate names the sample it duplicates";
    set.ProbeAndAddImage(u"2gone.png");
    EXPECT_EQ(set.m_nCurrentImage, 1);
    ASSERT_EQ(set.m_nImages, 2);
    set.ClearSampleSet();
    set.ProbeAndAddImage(u"1a.png");
    EXPECT_EQ(set.m_widths[0], 5);
    EXPECT_EQ(set.m_heights[0], 3);
    set.AddSample(u"2gone.png", 5, 3, true);
    set.m_nImages = 2;
    ASSERT_NE(set.LoadImageByIndex(0), nullptr);
    // A failed load empties the image but leaves the index at 0, so the index alone does not tell
    // that an image is held.
    EXPECT_EQ(set.LoadImageByIndex(1), nullptr);
    EXPECT_TRUE(set.GetCurrentImage().empty());
    EXPECT_EQ(set.m_nCurrentImage, 0);
}

namespace {

// Samples are appended unsorted so that label i belongs to sample i. The labels are then written
// straight into the vector, which leaves m_nSpam and m_nNormal as the names gave them, so this
// suits only tests that do not read those counters.
CSampleSet& WithLabels(CSampleSet& set, const std::vector<int>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i)
        set.AddSample(u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 1, 1, false);
    set.m_labels = labels;
    set.m_nImages = static_cast<int>(labels.size());
    return set;
}

}  // namespace

TEST(SampleSet, SplitByLabelGroupAndPosition) {
    struct Case {
        std::vector<int> labels;
        int low, high;
        std::vector<int> train, test;
        SplitCounts counts;
    } cases[] = {
        {{1, 1, 1, -1, -1, 0}, 50, 100, {0, 3}, {1, 2, 4}, {1, 1, 2, 1}},
        {{2, -1, 2}, 50, 100, {0}, {2, 1}, {1, 0, 1, 1}},  // groups by value, in first-seen order
        {{3}, 50, 100, {}, {0}, {0, 0, 1, 0}},             // a single member never trains
        {{1, -1, 1, -1}, 0, 100, {}, {0, 2, 1, 3}, {0, 0, 2, 2}},
        {{1, 1, -1}, 70, 30, {0, 1, 2}, {}, {2, 1, 0, 0}},               // 70..30 becomes 30..30
        {{1, 1, 1, 1, 1}, -10, 150, {}, {0, 1, 2, 3, 4}, {0, 0, 5, 0}},  // clamped to 0..100
        {{0, 0}, 50, 100, {}, {}, {0, 0, 0, 0}},
    };
    // Each label value other than 0 forms a group of n members in sample order. Positions from
    // n*low/100 up to but not including n*high/100, both rounded down, are tested, and the others
    // train. For 50 to 100, a group of three tests positions 1 and 2, a group of two position 1,
    // and a group of one position 0.
    for (const Case& c : cases) {
        CSampleSet set;
        WithLabels(set, c.labels);
        // Old values here and in counts, which the split must replace and not add to.
        set.m_errorIndices = {0};
        SplitCounts counts{9, 9, 9, 9};
        EXPECT_EQ(set.SplitSampleSet(c.low, c.high, counts), static_cast<int>(c.train.size()));
        EXPECT_EQ(set.m_trainIndices, c.train);
        EXPECT_EQ(set.m_testIndices, c.test);
        EXPECT_TRUE(set.m_errorIndices.empty());
        EXPECT_EQ(std::vector<int>({counts.nTrainSpam, counts.nTrainNormal, counts.nTestSpam,
                                    counts.nTestNormal}),
                  std::vector<int>({c.counts.nTrainSpam, c.counts.nTrainNormal, c.counts.nTestSpam,
                                    c.counts.nTestNormal}));
    }
}

TEST(SampleSet, FiveFoldWindowsTestEveryLabelledSampleOnce) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> label(-1, 6);
    std::vector<int> labels(97);
    for (int& l : labels) l = label(random);
    CSampleSet set;
    WithLabels(set, labels);
    std::vector<int> tested(labels.size(), 0);
    for (int f = 0; f < 5; ++f) {
        SplitCounts counts;
        // The upper bound of one window is the lower bound of the next and rounds the same way, so
        // no position is tested twice or left out.
        set.SplitSampleSet(20 * f, 20 * f + 20, counts);
        for (const int s : set.m_testIndices) ++tested[s];
        EXPECT_EQ(set.m_trainIndices.size() + set.m_testIndices.size(),
                  static_cast<std::size_t>(
                      std::count_if(labels.begin(), labels.end(), [](int l) { return l != 0; })));
    }
    for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(tested[i], labels[i] != 0 ? 1 : 0) << i;

    // A group of three has testing members only in folds 1, 3 and 4.
    CSampleSet three;
    // 0, 20, 40, 60, 80 and 100 percent of 3 round down to 0, 0, 1, 1, 2 and 3. The differences
    // between neighbours are the test counts 0, 1, 0, 1, 1.
    WithLabels(three, {1, 1, 1});
    std::vector<std::size_t> perFold;
    for (int f = 0; f < 5; ++f) {
        SplitCounts counts;
        three.SplitSampleSet(20 * f, 20 * f + 20, counts);
        perFold.push_back(three.m_testIndices.size());
    }
    EXPECT_EQ(perFold, (std::vector<std::size_t>{0, 1, 0, 1, 1}));
}
