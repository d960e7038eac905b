// Where a run's files go: the work folder it holds, never the process's current directory, and
// nothing of the run's own is taken for an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>

#include "commands/Workbench.h"
#include "features/text/OcrCache.h"
#include "features/text/OcrResult.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "tests/SampleImages.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The members are declared in the order they depend on each other. `samples` and `work` are built
// from `dir.path`, and `workbench` takes `doc` and `log`, so moving one of them up would use a
// member before it is constructed. Destruction runs the other way, so the workbench ends before
// its log, its document and the folder.
struct WorkRun {
    TempDir dir;
    fs::path samples = dir.path / "samples";
    fs::path work = dir.path / "work";
    CZorvDoc doc;
    COutputLog log;
    CWorkbench workbench{doc, log};

    explicit WorkRun(int perClass = 6) {
        fs::create_directories(samples);
        fs::create_directories(work);
        // The fixed seed repeats the same random sequence on each run, so a failure can be
        // reproduced.
        std::mt19937 random(5);
        for (int i = 0; i < perClass; ++i) {
            cv::imwrite((samples / ("1s" + std::to_string(i) + ".jpg")).string(),
                        MakeSampleImage(true, random));
            cv::imwrite((samples / ("zzz_n" + std::to_string(i) + ".jpg")).string(),
                        MakeSampleImage(false, random));
        }
        workbench.SetJobCount(1);
    }
    // The work folder is set before the samples are chosen, which keeps the two apart. A failing
    // ASSERT leaves just this helper; the calling test goes on.
    void Use(const fs::path& folder, const char* pattern = "*.jpg") {
        std::string error;
        ASSERT_TRUE(workbench.SetWorkFolder(folder.string(), error)) << error;
        workbench.ChooseSampleFolder(samples.string(), pattern);
    }
    // Each command is enabled by the one before it, so the order is fixed. A true result from
    // TrainClassifier means that the command was carried out, not that a usable classifier came
    // out of it.
    void Train() {
        ASSERT_TRUE(workbench.LoadSampleSet());
        ASSERT_TRUE(workbench.CreateTrainingSet());
        ASSERT_TRUE(workbench.ExtractTrainFeature());
        ASSERT_TRUE(workbench.TrainClassifier());
    }
    std::vector<std::string> Shown() const { return {log.GetLines().begin(), log.GetLines().end()}; }
    // `rfind(start, 0)` can match at position 0 alone, which makes this a prefix test: text that
    // occurs later in a line is not counted.
    int ShownStartingWith(const std::string& start) const {
        const auto lines = Shown();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.rfind(start, 0) == 0;
        }));
    }
};

// Bare names of the direct entries, subfolders included. A set makes two listings comparable
// whatever order the directory yields them in.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

const std::set<std::string> kRunFiles = {
    "ZVNLog.txt", "TrainFeature_C.txt", "TrainFeature_G.txt", "TestFeature_C.txt",
    "TestFeature_G.txt", "ErrorSet.txt", "Color_BoostNode1.xml", "Gradient_BoostNode1.xml",
    "Color Histogram_HistDebug.txt", "Gradient Histogram_HistDebug.txt", "FolderScores.csv"};

}  // namespace

TEST(WorkFolderRun, EveryFileOfARunLandsInTheWorkFolderAndNowhereElse) {
    WorkRun r;
    const fs::path here = fs::current_path();
    // The current directory may already hold files with these names, so the test compares what was
    // there before and after instead of demanding that none exist.
    std::set<std::string> before;
    for (const std::string& name : kRunFiles)
        if (fs::exists(here / name)) before.insert(name);
    const std::set<std::string> images = Names(r.samples);

    r.Use(r.work);
    r.Train();
    ASSERT_TRUE(r.workbench.TestAllSamples());
    ASSERT_TRUE(r.workbench.ExtractFeature());
    ASSERT_TRUE(r.workbench.TestSample((r.samples / "1s0.jpg").string()));
    std::string error;
    ASSERT_TRUE(r.workbench.ClassifyFolder(r.samples.string(), error)) << error;
    ASSERT_TRUE(r.workbench.CompareClassifiers({"trees", "svm"}, error)) << error;
    EXPECT_FALSE(r.workbench.HasFailed()) << r.workbench.GetFailure();

    const std::set<std::string> written = Names(r.work);
    for (const std::string& name : kRunFiles) EXPECT_TRUE(written.count(name)) << name;
    // CompareClassifiers needs a scratch folder, so this loop checks that it was removed again
    // once the comparison ended.
    for (const std::string& name : written)
        EXPECT_FALSE(name.starts_with(zv::CScratchFolder::kNamePrefix)) << "left behind: " << name;
    EXPECT_EQ(Names(r.samples), images) << "nothing written beside the samples";
    std::set<std::string> after;
    for (const std::string& name : kRunFiles)
        if (fs::exists(here / name)) after.insert(name);
    EXPECT_EQ(after, before) << "nothing written in the current directory";

    // Another work folder takes the files from then on.
    const fs::path next = r.dir.path / "next";
    fs::create_directories(next);
    std::string locked;
    ASSERT_TRUE(r.workbench.SetWorkFolder(next.string(), locked)) << locked;
    ASSERT_TRUE(r.workbench.TestAllSamples());
    EXPECT_TRUE(fs::exists(next / "ZVNLog.txt"));
    EXPECT_TRUE(fs::exists(next / "ErrorSet.txt"));
    // `r` is still alive here, so the lock has to be released by the switch itself and not by the
    // workbench's destructor.
    EXPECT_FALSE(fs::exists(r.work / ".zorvane.lock")) << "the first folder is given back";
}

// A scratch folder that cannot be made fails the command with the reason; nothing is written
// anywhere else instead.
TEST(WorkFolderRun, NoScratchFolderFailsCompareAndThresholdTrainingWithTheReason) {
    // `line` holds the message up to the folder; the loop below appends the work folder and the
    // system's reason.
    const struct {
        const char* name;
        std::function<bool(CWorkbench&)> command;
        std::string line;
    } cases[] = {
        {"compare",
         [](CWorkbench& b) {
             std::string error;
             return b.CompareClassifiers({"trees", "svm"}, error);
         },
         "Comparison stopped: cannot make a scratch folder in "},
        {"threshold",
         [](CWorkbench& b) {
             std::string error;
             // The learner changes after Train() has run, so svm still has to be trained when
             // TestAllSamples is called, and that training is what asks for the scratch folder.
             EXPECT_TRUE(b.SetLearner("svm", error)) << error;
             b.SetMaxFalseBlock(0.1);
             return b.TestAllSamples();
         },
         "Learner svm not trained: cannot make a scratch folder in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkRun r;
        r.Use(r.work);
        r.Train();
        // Removing the folder after Train() lets the preparation succeed, so that the command
        // under test is the one that meets the missing folder.
        fs::remove_all(r.work);  // the folder went away under the run
        c.command(r.workbench);
        EXPECT_EQ(r.ShownStartingWith(c.line + r.work.string() + ": No such file or directory"),
                  1);
        EXPECT_TRUE(r.workbench.HasFailed());
        // The failing command must not bring the folder back by creating it on the way to its
        // scratch folder.
        EXPECT_FALSE(fs::exists(r.work));
    }
}

// Classifying the work folder itself with every name matching: the lock file, the log and the
// other files of the run are no images, unreadable or not.
TEST(WorkFolderRun, ClassifyingTheWorkFolderSkipsTheRunsOwnFiles) {
    WorkRun r;
    // With "*" as the pattern and the samples as work folder, the lock, the log, the feature files
    // and the node files all match and lie among the images.
    r.Use(r.samples, "*");
    r.Train();
    ASSERT_TRUE(fs::exists(r.samples / ".zorvane.lock"));
    ASSERT_TRUE(fs::exists(r.samples / "ZVNLog.txt"));
    std::string error;
    ASSERT_TRUE(r.workbench.ClassifyFolder(r.samples.string(), error)) << error;
    const auto& summary = r.workbench.GetLastFolderSummary();
    // Six images per class make 12. A text file tried as an image would raise `unreadable` or
    // `images`.
    EXPECT_EQ(summary.images, 12);
    EXPECT_EQ(summary.unreadable, 0);
    std::ifstream scores(r.samples / "FolderScores.csv");
    // A line is either the header, which starts with "file,", or a row whose name ends in .jpg
    // before the comma. A row for ZVNLog.txt would fail here.
    for (std::string line; std::getline(scores, line);)
        EXPECT_TRUE(line.find(".jpg,") != std::string::npos || line.rfind("file,", 0) == 0)
            << line;
}

// An OCR cache that cannot be written is said once, with the reason; the run goes on.
TEST(WorkFolderRun, AnOcrCacheThatCannotBeWrittenIsLoggedOnce) {
    WorkRun r(4);
    for (int i = 0; i < 4; ++i) {
        cv::Mat spam(90, 300, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::putText(spam, "SALE " + std::to_string(i), {20, 60}, cv::FONT_HERSHEY_SIMPLEX, 1.5,
                    cv::Scalar(0, 0, 0), 3);
        cv::imwrite((r.samples / ("1t" + std::to_string(i) + ".jpg")).string(), spam);
    }
    // A regular file at the cache folder's path lets nothing be created below it, which gives the
    // reason "Not a directory" expected further down.
    std::ofstream(r.work / kOcrCacheFolder) << "a file where the cache folder goes";
    r.Use(r.work);
    std::string error;
    if (!r.workbench.SetLearner("svm+text", error)) GTEST_SKIP() << error;
    r.Train();
    // Testing and the single reading below come after training has already read text, so they give
    // the message further chances to appear; one line is still the limit.
    ASSERT_TRUE(r.workbench.TestAllSamples());
    COcrResult words;
    ASSERT_TRUE(r.workbench.ReadImageText((r.samples / "1t3.jpg").string(), words, error)) << error;
    EXPECT_EQ(r.ShownStartingWith("Cannot write the OCR cache " +
                                  (r.work / kOcrCacheFolder).string() + ": Not a directory;"),
              1);
    EXPECT_FALSE(r.workbench.HasFailed()) << r.workbench.GetFailure();
}
