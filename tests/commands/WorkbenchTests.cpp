/*
 * Drives CWorkbench through its commands without a window and checks what they leave behind: the
 * lines shown in the log, the lines in ZVNLog.txt, the lists refilled and the state of the
 * document. The usual path is to open a folder or document, load, create a training set, extract
 * features, train, and then test; cross-validation needs just the loaded set. A command called out
 * of turn is disabled and returns false. Bench gives each run a temporary folder of its own,
 * because a work folder can be held by one run at a time. The progress callback doubles as the
 * place where tests ask for a stop or throw in the middle of a command.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

#include "commands/RateLine.h"
#include "commands/SampleListSink.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Notes which list was refilled and in what order; the sample sets passed in are ignored. A
// command that refills nothing leaves `calls` empty.
struct RecordingLists : ISampleListSink {
    std::vector<std::string> calls;
    void FillSampleList(CSampleSet&) override { calls.push_back("samples"); }
    void FillTrainingList(CSampleSet&) override { calls.push_back("training"); }
    void FillErrorList(CSampleSet&) override { calls.push_back("errors"); }
};

// `lists`, `doc` and `log` are declared before `workbench` and so outlive it, which matters
// because the workbench is given the address of `lists`. `dir` comes first and is therefore
// destroyed last, after the run has ended.
struct Bench {
    TempDir dir;
    CZorvDoc doc;
    COutputLog log;
    RecordingLists lists;
    CWorkbench workbench{doc, log};

    Bench() {
        log.SetCapacity(100);
        workbench.SetListSink(&lists);
        std::string error;
        // A constructor cannot use ASSERT, which returns from the function, so a failure is thrown
        // and fails the test that builds the bench.
        if (!workbench.SetWorkFolder(dir.path.string(), error)) throw std::runtime_error(error);
    }
    std::vector<std::string> Shown() const {
        return {log.GetLines().begin(), log.GetLines().end()};
    }
    // The folder is asked for at each call because opening a sample set moves the work folder, for
    // example from the bench's own folder to its "samples" subfolder. A missing file gives an
    // empty vector, and blank lines are kept.
    std::vector<std::string> FileLines() const {
        std::ifstream in(workbench.GetWorkFolder().File("ZVNLog.txt"));  // wherever that is now
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// cv::Mat takes rows before columns, hence height before width: WriteImage(path, 8, 6) writes a
// picture 8 wide and 6 high.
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
    // Five entries match *.jpg: three pictures, this text file and the directory sub.jpg. The last
    // two make up the "2 files could not be read" below, while other.png does not match and is not
    // counted.
    std::ofstream(samples / "bad.jpg") << "damaged";
    fs::create_directory(samples / "sub.jpg");
    WriteImage(samples / "other.png", 4, 4);

    EXPECT_FALSE(b.workbench.IsEnabled(Command::kLoadSampleSet));
    // pick.jpg does not exist. The name serves to give the folder and the extension, from which
    // the pattern *.jpg is made; 2b.JPG shows that case does not matter.
    b.workbench.OpenSampleSet((samples / "pick.jpg").string());
    EXPECT_EQ(b.workbench.GetWorkFolder().Path(), samples) << "the sample folder is the work folder";
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kLoadSampleSet));
    EXPECT_FALSE(b.workbench.IsEnabled(Command::kFileOpen));
    ASSERT_TRUE(b.workbench.LoadSampleSet());

    const std::string folderLine = "Open folder: " + samples.string() + "/";
    const auto shown = b.Shown();
    // The shown log keeps one counter line that is overwritten as images open, so just the last
    // count, 3, is left. The file keeps each counter line.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], folderLine);
    EXPECT_EQ(shown[1], "Image     3 opened");
    EXPECT_EQ(shown[2].rfind("Enumerate images for ", 0), 0u) << shown[2];
    EXPECT_EQ(shown[3], "Spam images:     2     Normal images:     1");
    EXPECT_EQ(shown[4], "2 files could not be read and were skipped.");
    const auto file = b.FileLines();
    // Nine lines are the five shown ones with the single counter line replaced by five. In name
    // order the counts are 1a 1, 2b 2, bad 2, sub 2, zzz_c 3: an entry that cannot be read repeats
    // the count before it.
    ASSERT_EQ(file.size(), 9u);
    const std::vector<std::string> counters(file.begin() + 1, file.begin() + 6);
    EXPECT_EQ(counters, (std::vector<std::string>{"Image     1 opened", "Image     2 opened",
                                                  "Image     2 opened", "Image     2 opened",
                                                  "Image     3 opened"}));
    const CSampleSet& set = b.doc.m_sampleSet;
    EXPECT_EQ(set.m_fileNames, (std::vector<std::u16string>{u"1a.jpg", u"2b.JPG", u"zzz_c.jpg"}));
    EXPECT_EQ(set.m_widths, (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(b.lists.calls, (std::vector<std::string>{"samples"}));

    // Cross-validation is enabled without a training set, whereas extracting training features has
    // to wait for one.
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
    // The extension is what follows the last dot of the whole path. Here that is "d/photo", so the
    // pattern becomes *.d/photo, which no file name can match because it contains a slash. The
    // folder is still taken as x.d, which is never created.
    b.workbench.OpenSampleSet(
        (b.dir.path / "x.d" / "photo").string());  // the dot lies in the folder name
    EXPECT_EQ(b.doc.m_sampleSet.m_strPattern, u"*.d/photo");
    // Finding nothing is not a failed command: it returns true, leaves its message in the log and
    // in GetLoadError, and enables the next step, but does not refill the sample list.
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
    // The count is set directly and has to agree with the number of names added, here 3. The
    // pictures are written beside the document because its folder is where the names are looked
    // up.
    source.m_sampleSet.m_nImages = 3;
    for (const char* name : {"1a.jpg", "1b.jpg", "zzz_c.jpg"}) WriteImage(b.dir.path / name, 5, 5);
    std::string error;
    ASSERT_TRUE(source.OnSaveDocument((b.dir.path / "set.zvn").string(), error));

    ASSERT_TRUE(b.workbench.OpenDocument((b.dir.path / "set.zvn").string(), error)) << error;
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kLoadSampleSet));
    b.workbench.LoadSampleSet();
    // The wording differs from the folder branch: there is no "Enumerate images" line, and six
    // blanks instead of five stand between the two counts.
    EXPECT_EQ(b.Shown(), (std::vector<std::string>{
                             "Open folder: " + b.dir.path.string() + "/", "Image     3 opened",
                             "Spam images:     2      Normal images:     1"}));

    b.workbench.CreateTrainingSet();
    const auto shown = b.Shown();
    // Half of each label's images are drawn, rounded down: the two names with label 1 give one
    // image, the single zzz name gives none. That is why the totals are 1 spam and 0 normal.
    EXPECT_EQ(shown[shown.size() - 2],
              "Training Set:      1  images randomly selected (about 50 % of labelled images).");
    EXPECT_EQ(shown.back(), "Spam images:     1      Normal images:     0");
    EXPECT_EQ(b.lists.calls, (std::vector<std::string>{"samples", "training"}));
    EXPECT_TRUE(b.workbench.IsEnabled(Command::kExtractTrainFeature));
}

TEST(RateLine, ShowsUndefinedRatesAndAveragesOverDefinedFolds) {
    // The counts are padded to a fixed width and the rate has three decimals. With a denominator
    // of 0 the rate becomes n/a, padded to the width of a number, so the columns stay aligned.
    EXPECT_EQ(RateLine("FP Rate (Wrong block) :  ", 1, 4),
              "FP Rate (Wrong block) :  0.250 (   1/    4)");
    EXPECT_EQ(RateLine("FP Rate (Wrong block) :  ", 0, 0),
              "FP Rate (Wrong block) :    n/a (   0/    0)");
    // The average is the mean of the fold rates, not a pooled rate: (0.5 + 0.25 + 0 + 1 + 0.25) /
    // 5 = 0.4, where pooling the counts would give 4/12 = 0.333.
    const std::vector<FoldRate> all = {MakeRate(1, 2), MakeRate(1, 4), MakeRate(0, 1),
                                       MakeRate(1, 1), MakeRate(1, 4)};
    EXPECT_EQ(AverageLine("Average FP Rate (Wrong block) :  ", all),
              "Average FP Rate (Wrong block) :  0.4000");
    // The two 0/0 folds are left out of the divisor, but 0/4 is a defined rate of zero and stays
    // in: (0.5 + 0.25 + 0) / 3 = 0.25. The line then says how many folds it covers.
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
    // The command returns true although nothing was trained. Whether a classifier exists shows in
    // the log and in whether Test All Samples is enabled, so callers must not rely on the result
    // alone.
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
    // Rounds are numbered from 0, so round 4 is the last of five. Three images cannot fill five
    // folds, which leaves rounds without testing images and gives the 0/0 lines checked next.
    EXPECT_TRUE(has("Training and testing round 4:"));
    EXPECT_TRUE(has("Classification Accuracy :   n/a (   0/    0)"))
        << "a fold without testing images";
    EXPECT_TRUE(has("FP Rate (Wrong block) :    n/a (   0/    0)"));
    // The averages close the run as its last four lines: accuracy first, an empty line last.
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
    // Loading reports after each file, so the first call is 1 of 4. Extraction below also reports
    // 0 of 2 before its first image; its total is 2 because half of each pair is in the training
    // set.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    ASSERT_TRUE(b.workbench.CreateTrainingSet());
    // Drops whatever creating the training set reported, so that the next check sees the calls of
    // the extraction alone.
    calls.clear();
    ASSERT_TRUE(b.workbench.ExtractTrainFeature());
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));

    // Another run: in a folder of its own, since one run holds the first one.
    Bench stopped;
    fs::copy(samples, stopped.dir.path / "samples");
    stopped.workbench.OpenSampleSet((stopped.dir.path / "samples" / "1a.jpg").string());
    // The stop is asked from inside the callback, at a count of 2. Loading ends there, keeps the
    // two images it has, and the partial set still counts as loaded.
    stopped.workbench.SetProgress([&](int done, int) {
        if (done == 2) stopped.workbench.RequestStop();
    });
    ASSERT_TRUE(stopped.workbench.LoadSampleSet());
    EXPECT_EQ(stopped.doc.m_sampleSet.m_nImages, 2);
    EXPECT_TRUE(stopped.workbench.GetFlags().m_bSamplesLoaded);
}

// A stopped command says where it stopped, and logs no figure for the part it did not run.
TEST(Workbench, AStoppedRunSaysSoAndClaimsNoMore) {
    // `absent` lists pieces of lines, matched anywhere in a line. For cross-validation "round 2:"
    // is among them because rounds count from 0: after two finished folds, rounds 0 and 1 have run
    // and round 2 must not have begun.
    const struct {
        const char* name;
        std::function<bool(CWorkbench&)> command;
        int stopAt;  // progress count at which the stop is asked
        const char* stoppedLine;
        std::vector<std::string> absent;  // lines of a complete run that must not appear
    } cases[] = {
        {"load",
         [](CWorkbench& w) { return w.LoadSampleSet(); },
         3,
         "Load Sample Set stopped after 3 of 10 images.",
         {"Enumerate images for "}},
        {"cross-validation",
         [](CWorkbench& w) { return w.CrossValidation(); },
         2,
         "Cross Validation stopped after 2 of 5 folds.",
         {"5-fold Cross-validation takes", "Average ", "Training and testing round 2:"}},
        {"compare",
         [](CWorkbench& w) {
             std::string error;
             return w.CompareClassifiers({"boost"}, error);
         },
         3,
         "Compare Classifiers stopped after 3 of 15 trainings.",
         {"Comparison of ", "learner "}},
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
        // Loading is itself the command under test in the first case. The other cases need a
        // loaded set, and they get it before the progress callback is installed, so the stop
        // cannot hit this preparation.
        if (std::string(c.name) != "load") {
            ASSERT_TRUE(b.workbench.LoadSampleSet());
        }
        // One thread, so that no training is under way when the stop is asked.
        b.workbench.SetJobCount(1);
        b.workbench.SetProgress([&](int done, int) {
            if (done == c.stopAt) b.workbench.RequestStop();
        });
        // A stopped command still returns true; the stop shows in its log line and not in the
        // result.
        ASSERT_TRUE(c.command(b.workbench)) << c.name;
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
    // No command is running yet, so this request has to be dropped when loading starts. If it were
    // kept, loading would end early and the count of 5 would not be reached.
    b.workbench.RequestStop();
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    EXPECT_EQ(b.doc.m_sampleSet.m_nImages, 5);

    b.workbench.RequestStop();  // e.g. the window asked to stop just after the command ended
    ASSERT_TRUE(b.workbench.CrossValidation());
    const auto shown = b.Shown();
    // A leftover stop request would cut the run short, so both the number of rounds and the
    // closing line of a complete run are checked.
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
            // Random pixels compress badly, so most of the file is picture data and the first half
            // of its bytes still holds the headers. The decoder then returns a partial picture,
            // which is used and not counted as unreadable.
            cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
            ASSERT_TRUE(cv::imencode(".jpg", image, jpeg));
            std::ofstream(samples / "1cut.jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()),
                       static_cast<std::streamsize>(jpeg.size() / 2));
        }
        b.workbench.OpenSampleSet((samples / "1a.jpg").string());
        ASSERT_TRUE(b.workbench.LoadSampleSet());
        const auto shown = b.Shown();
        // Compares as many lines from the end of the log as the case expects, since the problem
        // lines come last.
        const std::vector<std::string> tail(shown.end() - static_cast<long>(c.lines.size()),
                                            shown.end());
        EXPECT_EQ(tail, c.lines) << c.unreadable;
    }
}

namespace {

// Labelled noise pictures that a tree can learn: spam reddish, normal greenish.
void WriteTrainableFolder(const fs::path& folder, int perClass) {
    fs::create_directories(folder);
    cv::RNG random(7);
    for (int i = 0; i < 2 * perClass; ++i) {
        // Even numbers are spam and odd ones normal, and i / 2 gives both of a pair the same
        // number: i = 0 and 1 become 1s10 and zzz_n10. Starting at 10 keeps the numbers at two
        // digits for up to 90 images per class, so name order is number order.
        const bool spam = i % 2 == 0;
        cv::Mat image(24, 32, CV_8UC3);
        // Channels are in the order blue, green, red, and the upper bound is exclusive. Spam gets
        // red 100 to 255 with the others below 120; normal gets green 80 to 255 with the others
        // below 140.
        random.fill(image, cv::RNG::UNIFORM, spam ? cv::Scalar(0, 0, 100) : cv::Scalar(0, 80, 0),
                    spam ? cv::Scalar(120, 120, 256) : cv::Scalar(140, 256, 140));
        const std::string name = (spam ? "1s" : "zzz_n") + std::to_string(10 + i / 2) + ".jpg";
        ASSERT_TRUE(cv::imwrite((folder / name).string(), image));
    }
}

// Opens, loads, splits, extracts and trains on a trainable folder in the bench's own folder.
void Train(Bench& b, int perClass = 8) {
    WriteTrainableFolder(b.dir.path / "samples", perClass);
    ASSERT_TRUE(b.workbench.OpenSampleSet((b.dir.path / "samples" / "x.jpg").string()));
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    ASSERT_TRUE(b.workbench.CreateTrainingSet());
    ASSERT_TRUE(b.workbench.ExtractTrainFeature());
    ASSERT_TRUE(b.workbench.TrainClassifier());
    ASSERT_TRUE(b.workbench.IsEnabled(Command::kTestAllSamples)) << b.Shown().back();
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Saves names without any picture files, through a document of its own, so the caller's workbench
// and document are not touched. The count must match the names, as in the document test above.
void SaveDocument(const fs::path& path, const std::vector<std::u16string>& names) {
    CZorvDoc doc;
    for (const auto& name : names) doc.m_sampleSet.AddSample(name, 5, 5, false);
    doc.m_sampleSet.m_nImages = static_cast<int>(names.size());
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path.string(), error)) << error;
}

}  // namespace

// What belongs to a run (document opened, log restarted, failed writes) belongs to its
// workbench: a second run in the same process starts as a fresh one.
TEST(Workbench, EachRunHasItsOwnDocumentFlagLogStartAndWriteFailures) {
    auto first = std::make_unique<Bench>();
    SaveDocument(first->dir.path / "set.zvn", {u"1a.jpg"});
    std::string error;
    ASSERT_TRUE(first->workbench.OpenDocument((first->dir.path / "set.zvn").string(), error))
        << error;
    EXPECT_TRUE(first->workbench.IsEnabled(Command::kLoadSampleSet));

    Bench second;
    EXPECT_FALSE(second.workbench.IsEnabled(Command::kLoadSampleSet))
        << "no document has been opened in this run";
    // This line goes into the log before any document is opened. The first OpenDocument of the run
    // restarts the file, so the line must no longer be at its top.
    second.log.AddLogLine("a line of an earlier run");
    SaveDocument(second.dir.path / "set.zvn", {u"1a.jpg"});
    ASSERT_TRUE(second.workbench.OpenDocument((second.dir.path / "set.zvn").string(), error))
        << error;
    const auto lines = second.FileLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0], "a line of an earlier run") << "this run's first document restarts it";

    // A write of the first run that fails is the first run's to report.
    fs::create_directory(first->dir.path / "TrainFeature_C.txt");
    // The write is made on the document, outside any command, and its failure waits for the first
    // workbench's next command. The second workbench loads in between to show that it does not
    // pick the failure up.
    first->doc.m_sampleSet.WriteTrainFeatureFiles();
    second.workbench.LoadSampleSet();
    EXPECT_FALSE(second.workbench.HasWriteFailed());
    EXPECT_FALSE(Contains(second.Shown(), "Cannot write TrainFeature_C.txt: Is a directory"));
    first->workbench.LoadSampleSet();
    EXPECT_TRUE(first->workbench.HasWriteFailed());
    EXPECT_TRUE(Contains(first->Shown(), "Cannot write TrainFeature_C.txt: Is a directory"));
    fs::remove(first->dir.path / "TrainFeature_C.txt");
}

// The window's path: a folder or document that another run works in is refused, nothing runs,
// and the folder is free again once that run ends.
TEST(Workbench, ASecondRunInTheSameWorkFolderIsRefused) {
    Bench b;
    WriteImage(b.dir.path / "1a.jpg", 8, 6);
    std::string error;
    // The bench already holds this folder from its constructor. Opening samples in a folder the
    // run holds itself is not refused.
    ASSERT_TRUE(b.workbench.OpenSampleSet((b.dir.path / "1a.jpg").string(), &error)) << error;
    EXPECT_TRUE(fs::exists(b.dir.path / ".zorvane.lock"));
    // The message names this very process, because both runs live in it. The folder is held per
    // workbench, so a second one is refused even inside the same process.
    const std::string inUse = "The work folder " + b.dir.path.string() +
                              " is in use by another Zorvane run (process " +
                              std::to_string(getpid()) + ").";
    {
        CZorvDoc doc;
        COutputLog log;
        CWorkbench other(doc, log);
        EXPECT_FALSE(other.OpenSampleSet((b.dir.path / "1a.jpg").string(), &error));
        EXPECT_EQ(error, inUse);
        EXPECT_FALSE(other.IsEnabled(Command::kLoadSampleSet)) << "nothing was chosen";
        SaveDocument(b.dir.path / "set.zvn", {u"1a.jpg"});
        // Cleared so that the next comparison cannot pass on the text left by the first refusal.
        error.clear();
        EXPECT_FALSE(
            other.OpenDocument((b.dir.path / "set.zvn").string(), error, b.dir.path.string()));
        EXPECT_EQ(error, inUse) << "the document's folder is the work folder";
        EXPECT_TRUE(log.GetLines().empty()) << "a refused run writes nothing";
    }
    // The refused run ended with the block above, and its end must not have taken the lock or the
    // loaded choice away from `b`.
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    EXPECT_EQ(b.doc.m_sampleSet.m_nImages, 1) << "the lock file is no sample";
}

TEST(Workbench, AnExceptionInACommandIsLoggedAndFailsOnlyThatCommand) {
    // `command` is the name as it appears in the log line, and `run` is the member function to
    // call. Train() has carried out the steps before, so all four commands are enabled.
    struct Case {
        const char* command;
        bool (CWorkbench::*run)();
    };
    const Case cases[] = {
        {"Load Sample Set", &CWorkbench::LoadSampleSet},
        {"Extract Train Feature", &CWorkbench::ExtractTrainFeature},
        {"Test All Samples", &CWorkbench::TestAllSamples},
        {"Cross Validation", &CWorkbench::CrossValidation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Bench b;
        Train(b);
        b.doc.SetModifiedFlag(true);  // a label edited in the window, not saved yet
        // The exception enters a command at its first progress report, when part of its work may
        // already be under way.
        b.workbench.SetProgress([](int, int) { throw std::runtime_error("out of cheese"); });
        bool result = true;
        EXPECT_NO_THROW(result = (b.workbench.*c.run)());
        EXPECT_FALSE(result);
        EXPECT_EQ(b.Shown().back(),
                  std::string("Internal error in ") + c.command + ": out of cheese");
        EXPECT_TRUE(b.workbench.HasFailed());
        EXPECT_TRUE(b.doc.IsModified());
        // Eight images per class make 16. A failed reload must not empty or shorten the set that
        // was loaded before.
        EXPECT_EQ(b.doc.m_sampleSet.m_nImages, 16);
        // The workbench goes on: the next command runs as usual.
        b.workbench.SetProgress({});
        EXPECT_TRUE(b.workbench.CreateTrainingSet());
    }
}

// A node file that the last training wrote and that is gone or damaged when the tree is walked
// is said once per file and fails the run, instead of the tree quietly answering from its
// class shares.
TEST(Workbench, ModelFilesMissingOrDamagedAfterTrainingAreReported) {
    // `reason` is null where the text after the file name is not compared; that case checks the
    // start of the line alone.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& file) { fs::remove(file); }, "No such file or directory"},
        {"damaged", [](const fs::path& file) { std::ofstream(file) << "<opencv_storage>"; },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        Train(b);
        EXPECT_FALSE(b.workbench.HasFailed());
        // The samples folder is the work folder after Train(), so the node files of the training
        // are found there.
        c.spoil(b.dir.path / "samples" / "Color_BoostNode1.xml");
        // Testing twice shows that the message is given once per file and not once per command:
        // the count below stays at 1.
        ASSERT_TRUE(b.workbench.TestAllSamples());
        ASSERT_TRUE(b.workbench.TestAllSamples());
        const auto shown = b.Shown();
        const std::string start = "Cannot read model file Color_BoostNode1.xml: ";
        const auto said = std::count_if(shown.begin(), shown.end(), [&](const std::string& line) {
            return line.rfind(start, 0) == 0;
        });
        EXPECT_EQ(said, 1);
        if (c.reason != nullptr) {
            EXPECT_TRUE(Contains(shown, start + c.reason + "; the node is treated as untrained."));
        }
        EXPECT_TRUE(b.workbench.HasFailed());
    }
}

// Samples whose files vanish after loading are left out, said, named, and not counted.
TEST(Workbench, SamplesThatVanishAfterLoadingAreLeftOutAndCounted) {
    Bench b;
    Train(b);
    const fs::path samples = b.dir.path / "samples";
    // Testing samples are the second half of each group: 1s14..1s17 and zzz_n14..zzz_n17.
    fs::remove(samples / "1s15.jpg");
    fs::remove(samples / "zzz_n16.jpg");
    fs::create_directory(samples / "zzz_n16.jpg");
    ASSERT_TRUE(b.workbench.TestAllSamples());
    auto shown = b.Shown();
    EXPECT_TRUE(Contains(shown, "2 testing images could not be read again and were left out."));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& line) {
        return line.rfind("Test classifier for testing set:    6 images for", 0) == 0;
    }));
    const auto rate = std::find_if(shown.begin(), shown.end(), [](const std::string& line) {
        return line.rfind("Classification Accuracy : ", 0) == 0;
    });
    ASSERT_NE(rate, shown.end());
    // The denominator of the accuracy has to be the 6 images that were tested and not the 8 that
    // were chosen.
    EXPECT_NE(rate->find("/    6)"), std::string::npos) << *rate;
    std::vector<std::string> named;
    for (const auto& problem : b.workbench.TakeMissingSamples()) named.push_back(problem.name);
    EXPECT_EQ(named, (std::vector<std::string>{"1s15.jpg", "zzz_n16.jpg"}));

    ASSERT_TRUE(b.workbench.CrossValidation());
    shown = b.Shown();
    // Each sample is tested in one round: both missing ones are said once in all, and every
    // round counts the 14 files that are there, with its rate lines over what it tested.
    const auto start =
        std::find(shown.begin(), shown.end(), "Test classifier 5-fold cross-validation");
    ASSERT_NE(start, shown.end());
    const std::string leftOutText = " testing images could not be read again and were left out.";
    int leftOut = 0, rounds = 0;
    // The bound is k + 1 because the body also reads the line after the current one.
    for (auto k = static_cast<std::size_t>(start - shown.begin()); k + 1 < shown.size(); ++k) {
        int count = 0, train = 0, test = 0, correct = 0, tested = 0;
        // The missing images can fall into different rounds, so the numbers are added up over all
        // rounds instead of being expected in one line.
        if (shown[k].find(leftOutText) != std::string::npos &&
            std::sscanf(shown[k].c_str(), "%d", &count) == 1)
            leftOut += count;
        if (std::sscanf(shown[k].c_str(), "One round training images %d testing image %d", &train,
                        &test) != 2)
            continue;
        ++rounds;
        EXPECT_EQ(train + test, 14) << shown[k];
        // `%*f` reads the rate without storing it, so a full match returns 2 for the two counts. A
        // rate of n/a would stop the scan there and fail the check.
        ASSERT_EQ(std::sscanf(shown[k + 1].c_str(), "Classification Accuracy : %*f (%d/%d)",
                              &correct, &tested),
                  2)
            << shown[k + 1];
        EXPECT_EQ(tested, test) << shown[k];
    }
    EXPECT_EQ(rounds, 5);
    EXPECT_EQ(leftOut, 2);
}

TEST(Workbench, NamesInADocumentThatArePathsAreRefused) {
    Bench b;
    // Two plain names are kept in their order. Refused are names with a separator, whether
    // relative or absolute, and also "." and "..", which have no separator but are not files. No
    // pictures are written, so opening the document does not depend on them.
    SaveDocument(b.dir.path / "set.zvn", {u"1a.jpg", u"../1outside.jpg", u"sub/1b.jpg", u".", u"..",
                                          u"zzz_c.jpg", u"/etc/passwd"});
    std::string error;
    ASSERT_TRUE(b.workbench.OpenDocument((b.dir.path / "set.zvn").string(), error)) << error;
    EXPECT_EQ(b.doc.m_sampleSet.m_fileNames,
              (std::vector<std::u16string>{u"1a.jpg", u"zzz_c.jpg"}));
    // The count has to shrink with the list: seven names less five refused leaves 2.
    EXPECT_EQ(b.doc.m_sampleSet.m_nImages, 2);
    EXPECT_EQ(b.Shown(),
              (std::vector<std::string>{
                  "5 names in the document are not file names; left out:", "    ../1outside.jpg",
                  "    sub/1b.jpg", "    .", "    ..", "    /etc/passwd"}));
}

TEST(Workbench, ALabelEditMarksTheDocumentModifiedOnlyWhenItChangesALabel) {
    Bench b;
    WriteImage(b.dir.path / "1spam1.jpg", 20, 10);
    WriteImage(b.dir.path / "zzz_photo1.jpg", 20, 10);
    ASSERT_TRUE(b.workbench.ChooseSampleFolder(b.dir.path.string(), "*.jpg"));
    ASSERT_TRUE(b.workbench.LoadSampleSet());
    // Cleared after loading, so that a set flag further down can come from a label edit alone.
    b.doc.SetModifiedFlag(false);
    const CSampleSet& set = b.doc.m_sampleSet;
    // The spam image is found by its label, so the test does not depend on the order in which the
    // files were loaded. With two images the valid indexes are 0 and 1, and 2 is the first one
    // outside.
    const int spam = set.GetLabel(0) > 0 ? 0 : 1;

    EXPECT_FALSE(b.workbench.SetSampleLabel(spam, 1)) << "the same label";
    EXPECT_FALSE(b.workbench.SetSampleLabel(2, -1)) << "out of range";
    EXPECT_FALSE(b.workbench.SetSampleLabel(-1, -1)) << "out of range";
    EXPECT_FALSE(b.doc.IsModified());

    EXPECT_TRUE(b.workbench.SetSampleLabel(spam, -1));
    EXPECT_EQ(set.GetLabel(spam), -1);
    EXPECT_TRUE(b.doc.IsModified());
}

// Train Classifier warns of a class with few training images, and of nothing otherwise, so
// that a set of usual size keeps its log line for line.
TEST(Workbench, TrainingWarnsOnlyOfAClassWithFewImages) {
    // About half of each class goes into the training set: 6 images give 3, below the limit of 20,
    // and 50 give 25, above it.
    for (const int perClass : {6, 50}) {
        Bench b;
        cv::RNG rng(perClass);
        for (int i = 0; i < perClass; ++i)
            for (const auto& [prefix, base] : {std::pair{"1spam", 200}, std::pair{"zzz_n", 40}}) {
                cv::Mat image(16, 20, CV_8UC3);
                // The brightness ranges do not overlap: 160 to 239 for spam and 0 to 79 for
                // normal, so the classes are easy to separate.
                rng.fill(image, cv::RNG::UNIFORM, base - 40, base + 40);
                ASSERT_TRUE(cv::imwrite(
                    (b.dir.path / (prefix + std::to_string(i) + ".png")).string(), image));
            }
        b.workbench.OpenSampleSet((b.dir.path / "x.png").string());
        b.workbench.LoadSampleSet();
        b.workbench.CreateTrainingSet();
        ASSERT_TRUE(b.workbench.ExtractTrainFeature());
        ASSERT_TRUE(b.workbench.TrainClassifier());
        ASSERT_TRUE(b.workbench.IsEnabled(Command::kTestAllSamples)) << perClass;
        int spam = 0, normal = 0;
        const CSampleSet& set = b.doc.m_sampleSet;
        // Counts the images whose features were extracted, by label, so the expected warning is
        // built from the set actually drawn and not from an assumed split.
        for (const int s : set.m_featureSamples) (set.GetLabel(s) > 0 ? spam : normal) += 1;
        std::vector<std::string> warnings;
        for (const std::string& line : b.Shown())
            if (line.rfind("Warning", 0) == 0) warnings.push_back(line);
        if (perClass == 6) {
            ASSERT_LT(spam, 20);
            EXPECT_EQ(warnings, std::vector<std::string>{
                                    "Warning: the training set holds " + std::to_string(spam) +
                                    " spam and " + std::to_string(normal) +
                                    " normal images; with fewer than 20 of a class the "
                                    "classifier learns little and its results vary much from "
                                    "set to set."});
        } else {
            ASSERT_GE(std::min(spam, normal), 20);
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
    }
}
