#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "commands/RateLine.h"
#include "commands/SampleListSink.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct RecordingLists : ISampleListSink {
    std::vector<std::string> calls;
    void FillSampleList(CSampleSet&) override { calls.push_back("samples"); }
    void FillTrainingList(CSampleSet&) override { calls.push_back("training"); }
    void FillErrorList(CSampleSet&) override { calls.push_back("errors"); }
};

struct Bench {
    TempDir dir;
    ScopedCurrentDir here{dir.path};
    CZorvDoc doc;
    COutputLog log;
    RecordingLists lists;
    CWorkbench workbench{doc, log};

    Bench() {
        log.SetCapacity(100);
        workbench.SetListSink(&lists);
    }
    std::vector<std::string> Shown() const {
        return {log.GetLines().begin(), log.GetLines().end()};
    }
    std::vector<std::string> FileLines() const {
        std::ifstream in("ZVNLog.txt");  // in the current directory, wherever that is now
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

void WriteImage(const fs::path& path, int width, int height) {
    ASSERT_TRUE(
        cv::imwrite(path.string(), cv::Mat(height, width, CV_8UC3, cv::Scalar(40, 90, 200))));
}

}  // namespace

TEST(Workbench, LoadsAFolderSkippingDamagedFilesAndSubfolders) {
    Bench b;
    const fs::path samples = b.dir.path / "samples";
    fs::create_directory(samples);
    WriteImage(samples / "1a.jpg", 8, 6);
    WriteImage(samples / "2b.JPG", 9, 7);
    WriteImage(samples / "zzz_c.jpg", 10, 8);
    std::ofstream(samples / "bad.jpg") << "damaged";
    fs::create_directory(samples / "sub.jpg");
    WriteImage(samples / "other.png", 4, 4);

    EXPECT_FALSE(b.workbench.IsEnabled(Command::kLoadSampleSet));
    b.workbench.OpenSampleSet((samples / "pick.jpg").string());
    EXPECT_EQ(fs::current_path(), samples) << "the sample folder becomes the current directory";
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kLoadSampleSet));
    EXPECT_FALSE(b.workbench.IsEnabled(Command::kFileOpen));
    ASSERT_TRUE(b.workbench.LoadSampleSet());

    const std::string folderLine = "Open folder: " + samples.string() + "/";
    const auto shown = b.Shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], folderLine);
    EXPECT_EQ(shown[1], "Image     3 opened");
    EXPECT_EQ(shown[2].rfind("Enumerate images for ", 0), 0u) << shown[2];
    EXPECT_EQ(shown[3], "Spam images:     2     Normal images:     1");
    EXPECT_EQ(shown[4], "2 files could not be read and were skipped.");
    const auto file = b.FileLines();
    ASSERT_EQ(file.size(), 9u);
    const std::vector<std::string> counters(file.begin() + 1, file.begin() + 6);
    EXPECT_EQ(counters, (std::vector<std::string>{"Image     1 opened", "Image     2 opened",
                                                  "Image     2 opened", "Image     2 opened",
                                                  "Image     3 opened"}));
    const CSampleSet& set = b.doc.m_sampleSet;
    EXPECT_EQ(set.m_fileNames, (std::vector<std::u16string>{u"1a.jpg", u"2b.JPG", u"zzz_c.jpg"}));
    EXPECT_EQ(set.m_widths, (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(b.lists.calls, (std::vector<std::string>{"samples"}));

    for (Command c :
         {Command::kCreateTrainingSet, Command::kExtractFeature, Command::kCrossValidation})
        EXPECT_TRUE(b.workbench.IsEnabled(c));
    for (Command c : {Command::kExtractTrainFeature, Command::kTrainClassifier,
                      Command::kTestSample, Command::kTestAllSamples})
        EXPECT_FALSE(b.workbench.IsEnabled(c));
    EXPECT_FALSE(b.workbench.TrainClassifier()) << "a disabled command is not carried out";

    // Loading again adds nothing: every name is a duplicate.
    b.workbench.LoadSampleSet();
    EXPECT_EQ(set.m_nImages, 3);
}

TEST(Workbench, AFolderWithoutMatchesIsReportedButCountsAsLoaded) {
    Bench b;
    b.workbench.OpenSampleSet(
        (b.dir.path / "x.d" / "photo").string());  // the dot lies in the folder name
    EXPECT_EQ(b.doc.m_sampleSet.m_strPattern, u"*.d/photo");
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    const std::string error = "No file in " + b.dir.path.string() + "/x.d/ matches *.d/photo";
    EXPECT_EQ(b.Shown(), std::vector<std::string>{error});
    EXPECT_EQ(b.workbench.GetLoadError(), error);
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kCreateTrainingSet));
    EXPECT_TRUE(b.lists.calls.empty());
}

TEST(Workbench, DocumentBranchReportsWhatTheDocumentHolds) {
    Bench b;
    CZorvDoc source;
    for (const auto* name : {u"1a.jpg", u"1b.jpg", u"zzz_c.jpg"})
        source.m_sampleSet.AddSample(name, 5, 5, true);
    source.m_sampleSet.m_nImages = 3;
    std::string error;
    ASSERT_TRUE(source.OnSaveDocument((b.dir.path / "set.zvn").string(), error));

    ASSERT_TRUE(b.workbench.OpenDocument((b.dir.path / "set.zvn").string(), error)) << error;
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kLoadSampleSet));
    b.workbench.LoadSampleSet();
    EXPECT_EQ(b.Shown(), (std::vector<std::string>{
                             "Open folder: " + b.dir.path.string() + "/", "Image     3 opened",
                             "Spam images:     2      Normal images:     1"}));

    b.workbench.CreateTrainingSet();
    const auto shown = b.Shown();
    EXPECT_EQ(shown[shown.size() - 2],
              "Training Set:      1  images randomly selected (about 50 % of labelled images).");
    EXPECT_EQ(shown.back(), "Spam images:     1      Normal images:     0");
    EXPECT_EQ(b.lists.calls, (std::vector<std::string>{"samples", "training"}));
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kExtractTrainFeature));
}

TEST(RateLine, ShowsUndefinedRatesAndAveragesOverDefinedFolds) {
    EXPECT_EQ(RateLine("FP Rate (Wrong block) :  ", 1, 4),
              "FP Rate (Wrong block) :  0.250 (   1/    4)");
    EXPECT_EQ(RateLine("FP Rate (Wrong block) :  ", 0, 0),
              "FP Rate (Wrong block) :    n/a (   0/    0)");
    const std::vector<FoldRate> all = {MakeRate(1, 2), MakeRate(1, 4), MakeRate(0, 1),
                                       MakeRate(1, 1), MakeRate(1, 4)};
    EXPECT_EQ(AverageLine("Average FP Rate (Wrong block) :  ", all),
              "Average FP Rate (Wrong block) :  0.4000");
    const std::vector<FoldRate> some = {MakeRate(1, 2), MakeRate(0, 0), MakeRate(1, 4),
                                        MakeRate(0, 0), MakeRate(0, 4)};
    EXPECT_EQ(AverageLine("Average FN Rate (Miss spams) :  ", some),
              "Average FN Rate (Miss spams) :  0.2500 (over the 3 of 5 folds where it is defined)");
    EXPECT_EQ(AverageLine("A: ", {MakeRate(0, 0)}), "A:    n/a (undefined in every fold)");
}

TEST(Workbench, EmptyTrainingSetsAndOneClassTestingSetsRunToTheEnd) {
    Bench b;
    // Every label occurs once: the training set is empty, every fold trains on few or no images.
    for (const char* name : {"1a.jpg", "2b.jpg", "zzz_c.jpg"})
        WriteImage(b.dir.path / name, 12, 10);
    b.workbench.OpenSampleSet((b.dir.path / "x.jpg").string());
    b.workbench.LoadSampleSet();
    b.workbench.CreateTrainingSet();
    ASSERT_TRUE(b.workbench.ExtractTrainFeature());
    ASSERT_TRUE(b.workbench.TrainClassifier());
    EXPECT_FALSE(b.workbench.IsEnabled(Command::kTestAllSamples));
    EXPECT_EQ(b.Shown().back(),
              "Training failed: the training set has no images; create a training set with "
              "labelled images first.");

    ASSERT_TRUE(b.workbench.CrossValidation());
    const auto shown = b.Shown();
    const auto has = [&](const std::string& line) {
        return std::find(shown.begin(), shown.end(), line) != shown.end();
    };
    EXPECT_TRUE(has("Training and testing round 4:"));
    EXPECT_TRUE(has("Classification Accuracy :   n/a (   0/    0)"))
        << "a fold without testing images";
    EXPECT_TRUE(has("FP Rate (Wrong block) :    n/a (   0/    0)"));
    EXPECT_EQ(shown[shown.size() - 4].rfind("Average Classification Accuracy : ", 0), 0u)
        << shown[shown.size() - 4];
    EXPECT_EQ(shown.back(), "");
}

TEST(Workbench, ReportsProgressAtItsCountingPointsAndStopsLoadingWhenAsked) {
    Bench b;
    const fs::path samples = b.dir.path / "samples";
    fs::create_directory(samples);
    for (const char* name : {"1a.jpg", "1b.jpg", "zzz_c.jpg", "zzz_d.jpg"})
        WriteImage(samples / name, 12, 10);
    std::vector<std::pair<int, int>> calls;
    b.workbench.SetProgress([&](int done, int total) { calls.emplace_back(done, total); });
    b.workbench.OpenSampleSet((samples / "1a.jpg").string());
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    ASSERT_TRUE(b.workbench.CreateTrainingSet());
    calls.clear();
    ASSERT_TRUE(b.workbench.ExtractTrainFeature());
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));

    Bench stopped;
    stopped.workbench.OpenSampleSet((samples / "1a.jpg").string());
    stopped.workbench.SetProgress([&](int done, int) {
        if (done == 2) stopped.workbench.RequestStop();
    });
    ASSERT_TRUE(stopped.workbench.LoadSampleSet());
    EXPECT_EQ(stopped.doc.m_sampleSet.m_nImages, 2);
    EXPECT_TRUE(stopped.workbench.GetFlags().m_bSamplesLoaded);
}

// A stopped command says where it stopped, and logs no figure for the part it did not run.
TEST(Workbench, AStoppedRunSaysSoAndClaimsNoMore) {
    const struct {
        const char* name;
        bool (CWorkbench::*command)();
        int stopAt;  // progress count at which the stop is asked
        const char* stoppedLine;
        std::vector<std::string> absent;  // lines of a complete run that must not appear
    } cases[] = {
        {"load",
         &CWorkbench::LoadSampleSet,
         3,
         "Load Sample Set stopped after 3 of 10 images.",
         {"Enumerate images for "}},
        {"cross-validation",
         &CWorkbench::CrossValidation,
         2,
         "Cross Validation stopped after 2 of 5 folds.",
         {"5-fold Cross-validation takes", "Average ", "Training and testing round 2:"}},
    };
    for (const auto& c : cases) {
        Bench b;
        const fs::path samples = b.dir.path / "samples";
        fs::create_directory(samples);
        for (int i = 0; i < 5; ++i) {
            WriteImage(samples / ("1s" + std::to_string(i) + ".jpg"), 12 + i, 10);
            WriteImage(samples / ("zzz_n" + std::to_string(i) + ".jpg"), 10, 12 + i);
        }
        b.workbench.OpenSampleSet((samples / "1s0.jpg").string());
        if (c.command != &CWorkbench::LoadSampleSet) ASSERT_TRUE(b.workbench.LoadSampleSet());
        b.workbench.SetProgress([&](int done, int) {
            if (done == c.stopAt) b.workbench.RequestStop();
        });
        ASSERT_TRUE((b.workbench.*c.command)()) << c.name;
        const auto shown = b.Shown();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.stoppedLine), 1) << c.name;
        for (const std::string& piece : c.absent)
            for (const std::string& line : shown)
                EXPECT_EQ(line.find(piece), std::string::npos) << c.name << ": " << line;
    }
}

// A stop asked while no command runs, or by a run that has ended, does not reach the next one.
TEST(Workbench, AStopRequestBelongsToOneRun) {
    Bench b;
    const fs::path samples = b.dir.path / "samples";
    fs::create_directory(samples);
    for (const char* name : {"1a.jpg", "1b.jpg", "zzz_c.jpg", "zzz_d.jpg", "zzz_e.jpg"})
        WriteImage(samples / name, 12, 10);
    b.workbench.OpenSampleSet((samples / "1a.jpg").string());
    b.workbench.RequestStop();
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    EXPECT_EQ(b.doc.m_sampleSet.m_nImages, 5);

    b.workbench.RequestStop();  // e.g. the window asked to stop just after the command ended
    ASSERT_TRUE(b.workbench.CrossValidation());
    const auto shown = b.Shown();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& line) {
                                return line.rfind("Training and testing round ", 0) == 0;
                            }),
              5);
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& line) {
                               return line.rfind("5-fold Cross-validation takes ", 0) == 0;
                           }),
              shown.end());
}

// One file is "1 file"; the lines for more keep their wording.
TEST(Workbench, CountsOfProblemFilesAgreeWithTheirNumber) {
    const struct {
        int unreadable;
        bool cut;
        std::vector<std::string> lines;
    } cases[] = {
        {1, false, {"1 file could not be read and was skipped."}},
        {2, false, {"2 files could not be read and were skipped."}},
        {0, true, {"1 file is damaged; what could be decoded of it is used."}},
    };
    for (const auto& c : cases) {
        Bench b;
        const fs::path samples = b.dir.path / "samples";
        fs::create_directory(samples);
        WriteImage(samples / "1a.jpg", 64, 48);
        for (int i = 0; i < c.unreadable; ++i)
            std::ofstream(samples / ("bad" + std::to_string(i) + ".jpg")) << "not an image";
        if (c.cut) {
            std::vector<unsigned char> jpeg;
            cv::Mat image(96, 128, CV_8UC3);
            cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
            ASSERT_TRUE(cv::imencode(".jpg", image, jpeg));
            std::ofstream(samples / "1cut.jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()),
                       static_cast<std::streamsize>(jpeg.size() / 2));
        }
        b.workbench.OpenSampleSet((samples / "1a.jpg").string());
        ASSERT_TRUE(b.workbench.LoadSampleSet());
        const auto shown = b.Shown();
        const std::vector<std::string> tail(shown.end() - static_cast<long>(c.lines.size()),
                                            shown.end());
        EXPECT_EQ(tail, c.lines) << c.unreadable;
    }
}
