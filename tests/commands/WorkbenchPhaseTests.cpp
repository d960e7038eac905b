// What a command's progress counts, announced to a front end, and the stop of a text reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A workbench on a folder of four spam images with a word on them and four plain ones, which
// records its phases and counts as one list: "Name/unit/stoppable" and "done/total".
struct PhaseBench {
    TempDir dir;
    CZorvDoc doc;
    COutputLog log;
    CWorkbench workbench{doc, log};
    std::vector<std::string> events;

    PhaseBench() {
        log.SetCapacity(200);
        workbench.SetJobCount(1);
        const fs::path samples = dir.path / "samples";
        fs::create_directory(samples);
        for (int i = 0; i < 4; ++i) {
            cv::Mat spam(120, 320, CV_8UC3, cv::Scalar(255, 255, 255));
            cv::putText(spam, "SALE " + std::to_string(i), {20, 80}, cv::FONT_HERSHEY_SIMPLEX, 2,
                        cv::Scalar(0, 0, 0), 4);
            cv::imwrite((samples / ("1spam" + std::to_string(i) + ".jpg")).string(), spam);
            cv::Mat normal(120, 160, CV_8UC3, cv::Scalar(40 * i, 120, 200));
            cv::imwrite((samples / ("zzz_n" + std::to_string(i) + ".jpg")).string(), normal);
        }
        workbench.OpenSampleSet((samples / "1spam0.jpg").string());
        workbench.SetPhaseListener([this](const CWorkbench::ProgressPhase& p) {
            events.push_back(p.strName + "/" + p.strUnit + "/" + (p.bStoppable ? "1" : "0"));
        });
        workbench.SetProgress([this](int done, int total) {
            events.push_back(std::to_string(done) + "/" + std::to_string(total));
        });
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    bool Logged(const std::string& piece) const {
        for (const std::string& line : log.GetLines())
            if (line.find(piece) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(WorkbenchPhases, EachCommandNamesWhatItCountsAndWhetherItStops) {
    PhaseBench b;
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    std::vector<std::string> events = b.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "Loading images//1");
    EXPECT_EQ(events.back(), "8/8");
    ASSERT_TRUE(b.workbench.CreateTrainingSet());
    EXPECT_EQ(b.Take(), std::vector<std::string>{"//0"}) << "nothing counted, nothing to stop";
    ASSERT_TRUE(b.workbench.ExtractTrainFeature());
    EXPECT_EQ(b.Take().front(), "Extracting features//0");
}

// Reading the text of the images is a stoppable phase inside any command; afterwards the
// command's own phase comes back with its last count, and a stop there says where it stopped.
TEST(WorkbenchPhases, ReadingImageTextIsAPhaseOfItsOwn) {
    PhaseBench b;
    std::string error;
    ASSERT_TRUE(b.workbench.SetLearner("svm+text", error)) << error;
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    b.Take();
    ASSERT_TRUE(b.workbench.CrossValidation());
    const std::vector<std::string> events = b.Take();
    const auto reading = std::find(events.begin(), events.end(), "Reading image text//1");
    ASSERT_NE(reading, events.end()) << "the first fold reads the images' text";
    EXPECT_EQ(events.front(), "Cross Validation/folds/1");
    EXPECT_EQ(*(reading - 1), "0/5");
    const auto back = std::find(reading, events.end(), "Cross Validation/folds/1");
    ASSERT_NE(back, events.end());
    EXPECT_EQ(*(back - 1), "8/8") << "every image's text was counted";
    EXPECT_EQ(*(back + 1), "0/5") << "the fold's count comes back with its phase";
    EXPECT_EQ(std::count(events.begin(), events.end(), "Reading image text//1"), 1)
        << "later folds find the text read";
    EXPECT_EQ(events.back(), "5/5");

    // Stopped in the middle of the reading, in a command that itself cannot be stopped.
    PhaseBench stopped;
    ASSERT_TRUE(stopped.workbench.SetLearner("svm+text", error)) << error;
    ASSERT_TRUE(stopped.workbench.LoadSampleSet());
    ASSERT_TRUE(stopped.workbench.CreateTrainingSet());
    ASSERT_TRUE(stopped.workbench.ExtractTrainFeature());
    bool inText = false;
    stopped.workbench.SetPhaseListener([&](const CWorkbench::ProgressPhase& p) {
        inText = p.strName == "Reading image text";
    });
    stopped.workbench.SetProgress([&](int done, int) {
        if (inText && done == 2) stopped.workbench.RequestStop();
    });
    stopped.workbench.TrainClassifier();
    // Training reads the text of its four training images only.
    EXPECT_TRUE(stopped.Logged("Learner svm+text not trained: stopped while reading the text in "
                               "the images, after 2 of 4"))
        << testing::PrintToString(std::vector<std::string>(stopped.log.GetLines().begin(),
                                                           stopped.log.GetLines().end()));
}
