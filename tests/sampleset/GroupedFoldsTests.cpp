#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>

#include "platform/TextCodec.h"
#include "sampleset/GroupedFolds.h"
#include "sampleset/MailSources.h"
#include "sampleset/NearDuplicateFamilies.h"
#include "sampleset/SampleSet.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolds = 5;

// A picture of coarse random blocks, smoothed: distinct seeds give unrelated hashes.
cv::Mat BaseImage(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 11u);
    std::uniform_int_distribution<int> any(0, 255);
    cv::Mat blocks(6, 8, CV_8UC3);
    for (int y = 0; y < blocks.rows; ++y)
        for (int x = 0; x < blocks.cols; ++x)
            blocks.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(any(random)),
                                                   static_cast<uchar>(any(random)),
                                                   static_cast<uchar>(any(random)));
    cv::Mat image;
    cv::resize(blocks, image, cv::Size(160, 120), 0, 0, cv::INTER_CUBIC);
    return image;
}

// The near-duplicates a set meets: the picture itself, with noise, shifted by two pixels,
// re-encoded at low quality, at another size.
cv::Mat Variant(const cv::Mat& base, int variant, int seed) {
    cv::Mat out;
    switch (variant) {
        case 1: {
            cv::Mat noise(base.size(), CV_16SC3);
            cv::RNG(static_cast<std::uint64_t>(seed + 1)).fill(noise, cv::RNG::NORMAL, 0, 8);
            base.convertTo(out, CV_16SC3);
            out += noise;
            out.convertTo(out, CV_8UC3);
            return out;
        }
        case 2: {
            const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 2, 0, 1, 2);
            cv::warpAffine(base, out, shift, base.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            return out;
        }
        case 3: {
            std::vector<uchar> bytes;
            cv::imencode(".jpg", base, bytes, {cv::IMWRITE_JPEG_QUALITY, 35});
            return cv::imdecode(bytes, cv::IMREAD_COLOR);
        }
        case 4:
            cv::resize(base, out, cv::Size(120, 90), 0, 0, cv::INTER_AREA);
            return out;
        default:
            return base.clone();
    }
}

constexpr int kVariants = 5;

// Six spam and six normal families of five near-duplicates each, named so that the variants
// of a family sort apart ("1v2_f03.png": variant 2 of family 3), and two unlabelled copies.
struct FamilyFolder {
    TempDir dir;
    std::vector<std::u16string> names;
    std::map<std::string, int> familyOf;

    FamilyFolder() {
        for (int family = 0; family < 12; ++family) {
            const cv::Mat base = BaseImage(family);
            const std::string label = family < 6 ? "1" : "zzz_";
            for (int v = 0; v < kVariants; ++v) {
                char name[64];
                std::snprintf(name, sizeof name, "%sv%d_f%02d.png", label.c_str(), v, family);
                Add(name, Variant(base, v, family * 10 + v), family);
            }
        }
        Add("new_copy0.png", Variant(BaseImage(0), 1, 99), 0);
        Add("new_copy1.png", Variant(BaseImage(7), 3, 98), 7);
    }
    void Add(const std::string& name, const cv::Mat& image, int family) {
        ASSERT_TRUE(cv::imwrite((dir.path / name).string(), image));
        names.push_back(zv::PathToWide(name));
        familyOf[name] = family;
    }
    void Load(CSampleSet& set) const {
        set.SetFolder(dir.path.u16string() + u"/", u"*.png");
        set.ProbeAndAddImages(names, {});
    }
    int FamilyOfSample(const CSampleSet& set, int sample) const {
        return familyOf.at(zv::PathToNarrow(set.GetFileName(sample)));
    }
};

// The families that some split puts on both sides, and how often each sample is tested.
struct FoldCheck {
    std::set<int> straddling;
    std::map<int, int> timesTested;
    std::vector<int> spamTested, normalTested;
};

template <typename SplitFold>
FoldCheck CheckFolds(const FamilyFolder& folder, CSampleSet& set, SplitFold split) {
    FoldCheck check;
    for (int f = 0; f < kFolds; ++f) {
        SplitCounts counts;
        split(f, counts);
        std::set<int> testing, training;
        for (const int s : set.m_testIndices) {
            testing.insert(folder.FamilyOfSample(set, s));
            ++check.timesTested[s];
        }
        for (const int s : set.m_trainIndices) training.insert(folder.FamilyOfSample(set, s));
        for (const int family : testing)
            if (training.count(family)) check.straddling.insert(family);
        check.spamTested.push_back(counts.nTestSpam);
        check.normalTested.push_back(counts.nTestNormal);
    }
    return check;
}

int Spread(const std::vector<int>& counts) {
    return *std::max_element(counts.begin(), counts.end()) -
           *std::min_element(counts.begin(), counts.end());
}

}  // namespace

TEST(GroupedFolds, NearDuplicateFamiliesNeverStraddleFoldsAndLabelsStayBalanced) {
    const FamilyFolder folder;
    CSampleSet set;
    folder.Load(set);
    ASSERT_EQ(set.m_nImages, 62);

    // The fixture is one that positional folds get wrong: siblings on both sides.
    const FoldCheck positional = CheckFolds(folder, set, [&](int f, SplitCounts& counts) {
        set.SplitSampleSet(20 * f, 20 * f + 20, counts);
    });
    EXPECT_FALSE(positional.straddling.empty());

    const CGroupedFolds grouped(set, kFolds);
    EXPECT_EQ(grouped.Families(), 12);
    EXPECT_EQ(grouped.Largest(), kVariants);
    const FoldCheck check = CheckFolds(
        folder, set, [&](int f, SplitCounts& counts) { grouped.Split(set, f, counts); });
    EXPECT_TRUE(check.straddling.empty()) << "family " << *check.straddling.begin();
    EXPECT_EQ(check.timesTested.size(), 60u);  // every labelled sample, no unlabelled one
    for (const auto& [sample, times] : check.timesTested) EXPECT_EQ(times, 1) << sample;
    // Six families of five over five folds: one fold holds two of them, each other one.
    EXPECT_EQ(Spread(check.spamTested), kVariants);
    EXPECT_EQ(Spread(check.normalTested), kVariants);
    for (int s = 0; s < set.m_nImages; ++s)
        if (set.GetLabel(s) == 0) {
            EXPECT_EQ(grouped.FoldOf(s), -1);
        }
}

TEST(GroupedFolds, ImagesOfOneMailMessageAreOneFamily) {
    const FamilyFolder folder;
    // Family 0 and family 7 arrived in one message (the id holds a comma, so it is quoted);
    // a row of a file the folder lacks and one without an id change nothing.
    std::ofstream(folder.dir.path / kMailSourcesFile)
        << "file,message_id,mailbox,part\r\n"
           "1v3_f00.png,\"<a,1@example.org>\",INBOX,2\r\n"
           "zzz_v1_f07.png,\"<a,1@example.org>\",\"Junk, old\",1\r\n"
           "gone.png,\"<a,1@example.org>\",INBOX,3\r\n"
           "1v0_f01.png,,INBOX,1\r\n";
    CSampleSet set;
    folder.Load(set);
    const CGroupedFolds grouped(set, kFolds);
    EXPECT_EQ(grouped.Families(), 11);
    EXPECT_EQ(grouped.Largest(), 2 * kVariants);
    std::set<int> folds;
    for (int s = 0; s < set.m_nImages; ++s) {
        const int family = folder.FamilyOfSample(set, s);
        if (set.GetLabel(s) != 0 && (family == 0 || family == 7)) folds.insert(grouped.FoldOf(s));
    }
    EXPECT_EQ(folds.size(), 1u);
}

// A print whose first `cells` shape cells are `value` and the rest 0, with one tint.
static ImagePrint Print(int cells, int value, int tint = 0) {
    ImagePrint print;
    for (int i = 0; i < cells; ++i) print.shape[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(value);
    print.tint.fill(static_cast<std::int8_t>(tint));
    return print;
}

TEST(GroupedFolds, FamiliesAreGroupedByPrintAndMessageTransitively) {
    // 12 cells apart by 30 join (within 0.7 of 32 over 36 cells), 24 cells do not: a chain
    // joins 0, 1 and 2; a tint 16 levels off keeps 5 apart from 3, 15 levels joins 4; the
    // message joins 6 and 7.
    const std::vector<FamilyItem> items = {
        {Print(0, 0), ""},       {Print(12, 30), ""},     {Print(24, 30), ""},
        {Print(0, 0, 60), ""},   {Print(0, 0, 75), ""},   {Print(0, 0, 91), ""},
        {std::nullopt, "m"},     {std::nullopt, "m"},     {std::nullopt, ""}};
    EXPECT_EQ(GroupFamilies(items),
              (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}, {5}, {6, 7}, {8}}));
    EXPECT_FALSE(IsNearDuplicate(*items[0].print, *items[2].print));
}

TEST(GroupedFolds, AMixedFamilyStaysWholeUnderTheLabelMostOfItsMembersCarry) {
    // Family {0,1,2} is two spam and one normal: it counts as spam, so the normal singletons
    // go to the other fold.
    EXPECT_EQ(AssignFamilyFolds({{0, 1, 2}, {3}, {4}}, {1, 1, -1, -1, -1}, 2),
              (std::vector<int>{0, 0, 0, 1, 1}));
    // On a tie the label met first counts: as spam, {8,9} joins the fold with fewer spam; as
    // normal, the fold with fewer normal images.
    const std::vector<std::vector<int>> families = {{0, 1, 2}, {3, 4, 5}, {6, 7}, {8, 9}};
    EXPECT_EQ(AssignFamilyFolds(families, {1, 1, 1, -1, -1, -1, -1, -1, 1, -1}, 2),
              (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(AssignFamilyFolds(families, {1, 1, 1, -1, -1, -1, -1, -1, -1, 1}, 2),
              (std::vector<int>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(GroupedFolds, MailSourcesAreReadByTheirHeader) {
    const auto messages = ParseMailMessages(
        "mailbox,part,message_id,file\n"
        "INBOX,1,<x@y>,a.jpg\n"
        "INBOX,2,\"<q\"\"uote@y>\",\"b,c.jpg\"\n"
        "INBOX,3\n");
    EXPECT_EQ(messages, (std::map<std::string, std::string>{{"a.jpg", "<x@y>"},
                                                             {"b,c.jpg", "<q\"uote@y>"}}));
    EXPECT_TRUE(ParseMailMessages("file,mailbox\na.jpg,INBOX\n").empty());
}
