#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tuple>

#include "features/ImageFeatures.h"
#include "sampleset/SampleSet.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Two colours split at a column that depends on the seed, so every seed has other features.
cv::Mat MakeImage(int seed) {
    cv::Mat image(24, 32, CV_8UC3, cv::Scalar(20 * seed % 255, 90, 200));
    cv::rectangle(image, cv::Rect(0, 0, 4 + seed % 20, 24), cv::Scalar(250, 10 + seed, 30),
                  cv::FILLED);
    return image;
}

ImageFeatures FeaturesOf(const fs::path& file) {
    CFeatureEngine engine;
    return engine.Compute(cv::imread(file.string(), cv::IMREAD_COLOR));
}

struct Folder {
    TempDir dir;
    std::vector<std::u16string> names;

    // BMP files of one size have one byte size, so a replaced file can keep its stamp.
    explicit Folder(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = (i % 2 ? "zzz_" : "1s") + std::to_string(100 + i) + ".bmp";
            cv::imwrite((dir.path / name).string(), MakeImage(i));
            names.push_back(fs::path(name).u16string());
        }
    }
    fs::path File(const CSampleSet& set, int sample) const {
        return dir.path / fs::path(set.GetFileName(sample));
    }
};

}  // namespace

TEST(FeatureCache, LoadKeepsFeaturesThatLaterStepsUseUntilTheFileChanges) {
    Folder folder(6);
    CSampleSet set;
    zv::DecodeSettings settings;
    settings.nJobs = 3;
    set.UseRun(&settings, nullptr);
    set.SetFolder(folder.dir.path.u16string() + u"/", u"*.bmp");
    set.ProbeAndAddImages(folder.names, {});
    ASSERT_EQ(set.m_nImages, 6);
    for (int s = 0; s < 6; ++s) {
        ASSERT_TRUE(set.IsLoaded(s));
        EXPECT_EQ(set.GetFeatures(s), FeaturesOf(folder.File(set, s))) << s;
        // Kept for every sample: no room left over from the 1024 colour bins.
        EXPECT_EQ(set.GetFeatures(s)[kColorFeature].capacity(), std::size_t{FEATURE_DIM});
    }

    // Same size and time stamp: the kept features serve, nothing is decoded.
    const fs::path changed = folder.File(set, 2);
    const ImageFeatures before = set.GetFeatures(2);
    const auto stamp = fs::last_write_time(changed);
    cv::imwrite(changed.string(), MakeImage(40));
    fs::last_write_time(changed, stamp);
    ASSERT_NE(FeaturesOf(changed), before);
    set.m_trainIndices = {0, 2, 4};
    set.ExtractTrainingFeatures();
    ASSERT_EQ(set.m_features[kColorFeature].size(), 3u);
    EXPECT_EQ(set.m_features[kColorFeature][1], before[kColorFeature]);

    // A new time stamp: decoded again. A removed file: skipped like any unreadable one.
    fs::last_write_time(changed, stamp + std::chrono::seconds(1));
    fs::remove(folder.File(set, 4));
    set.ExtractTrainingFeatures();
    EXPECT_EQ(set.m_featureSamples, (std::vector<int>{0, 2}));
    EXPECT_EQ(set.m_features[kGradientFeature][1], FeaturesOf(changed)[kGradientFeature]);
    EXPECT_TRUE(set.GetCurrentImage().empty()) << "the last training image did not load";
    EXPECT_EQ(set.m_nCurrentImage, 2) << "named by the last one that did";

    set.m_trainIndices = {1, 3};
    set.ExtractTrainingFeatures();
    EXPECT_EQ(set.m_nCurrentImage, 3);
    const cv::Mat shown = set.GetCurrentImage();  // decoded only now, when it is asked for
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(cv::norm(shown, cv::imread(folder.File(set, 3).string()), cv::NORM_INF), 0);
}

TEST(FeatureCache, ASetReadWithoutFeaturesComputesThemOnFirstUse) {
    Folder folder(4);
    CSampleSet set;
    set.SetFolder(folder.dir.path.u16string() + u"/", u"*.bmp");
    for (const auto& name : folder.names) set.AddSample(name, 32, 24, false);  // as a document
    set.m_nImages = 4;
    EXPECT_FALSE(set.IsLoaded(0));
    set.m_trainIndices = {3, 0};
    set.ExtractTrainingFeatures();
    ASSERT_EQ(set.m_featureSamples, (std::vector<int>{3, 0}));
    EXPECT_EQ(set.m_features[kColorFeature][0], FeaturesOf(folder.File(set, 3))[kColorFeature]);
    EXPECT_TRUE(set.IsLoaded(3) && set.IsLoaded(0));
    EXPECT_FALSE(set.IsLoaded(1)) << "only the samples asked for are decoded";
}

// Decoding on several threads adds the samples and reports each name in the names' order.
TEST(FeatureCache, ParallelLoadAddsAndReportsInTheOrderOfTheNames) {
    Folder folder(37);
    std::ofstream(folder.dir.path / "1broken.bmp") << "not an image";
    folder.names.insert(folder.names.begin() + 5, u"1broken.bmp");
    folder.names.push_back(u"1missing.bmp");
    // After each name: its index, the images so far, and the outcome.
    using Step = std::tuple<std::size_t, int, CSampleSet::ProbeOutcome::Kind, std::string>;
    std::map<int, zv::DecodeSettings> settingsFor;  // outlive the sets that read them
    auto load = [&](int jobs, std::vector<Step>& steps) {
        auto set = std::make_unique<CSampleSet>();
        settingsFor[jobs].nJobs = jobs;
        set->UseRun(&settingsFor[jobs], nullptr);
        set->SetFolder(folder.dir.path.u16string() + u"/", u"*.bmp");
        set->ProbeAndAddImages(folder.names, [&](std::size_t i, const auto& outcome) {
            steps.emplace_back(i, set->m_nImages, outcome.kind, outcome.reason);
        });
        return set;
    };
    std::vector<Step> serialSteps, parallelSteps;
    const auto serial = load(1, serialSteps);
    const auto parallel = load(4, parallelSteps);
    ASSERT_EQ(serialSteps.size(), folder.names.size());
    EXPECT_EQ(parallelSteps, serialSteps);
    for (std::size_t i = 0; i < serialSteps.size(); ++i) EXPECT_EQ(std::get<0>(serialSteps[i]), i);
    using Kind = CSampleSet::ProbeOutcome::Kind;
    EXPECT_EQ(serialSteps[5], Step(5, 5, Kind::kSkipped, "cannot decode image"))
        << "the broken file adds nothing";
    EXPECT_EQ(serialSteps.back(),
              Step(folder.names.size() - 1, 37, Kind::kSkipped, "No such file or directory"));
    EXPECT_EQ(parallel->m_fileNames, serial->m_fileNames);
    EXPECT_EQ(parallel->m_nImages, 37);
    for (int s = 0; s < 37; ++s) EXPECT_EQ(parallel->GetFeatures(s), serial->GetFeatures(s));
    EXPECT_TRUE(parallel->GetCurrentImage().empty()) << "the last name did not load";
}
