#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line in a shell from `dir`, capturing both streams.
Result RunCli(const fs::path& dir, const std::string& args) {
    const fs::path errFile = dir / "stderr.txt";
    const std::string command =
        "cd '" + dir.string() + "' && '" ZORVANE_CLI "' " + args + " 2>'" + errFile.string() + "'";
    Result result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        result.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    result.err.assign((std::istreambuf_iterator<char>(err)), {});
    return result;
}

bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// A folder of `count` images from the sample tool: spam and normal alternately, every 40th
// unlabelled.
void MakeFolder(const fs::path& folder, int count) {
    const std::string command = "'" ZORVANE_SAMPLES "' '" + folder.string() + "' --count " +
                                std::to_string(count) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The first spam image of a generated folder (names sort spam first).
std::string FirstSpam(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

// The split of a folder by its names: every label group trains its first half (rounded down).
struct ExpectedSplit {
    int trainSpam = 0, trainNormal = 0, labelled = 0;
    int Train() const { return trainSpam + trainNormal; }
};

ExpectedSplit SplitOf(const fs::path& folder) {
    std::map<int, int> groups;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".jpg") continue;
        if (name[0] >= '1' && name[0] <= '6') ++groups[name[0] - '0'];
        if (name.rfind("zzz_", 0) == 0) ++groups[-1];
    }
    ExpectedSplit split;
    for (const auto& [label, n] : groups) {
        (label > 0 ? split.trainSpam : split.trainNormal) += n / 2;
        split.labelled += n;
    }
    return split;
}

std::string Format(const char* pattern, int a, int b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

TEST(CommandLine, RejectsBadUsageWithStatusTwo) {
    TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"", "no SOURCE"},
        {"--frobnicate .", "unknown option --frobnicate"},
        {". dance", "unknown step dance"},
        {". save=", "unknown step save="},
        {"--workdir", "--workdir needs a value"},
    };
    for (const auto& [args, message] : cases) {
        const Result r = RunCli(dir.path, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(Has(r.err, message)) << args << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "usage: zorvane-cli")) << args;
    }
    const Result help = RunCli(dir.path, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Has(help.out, "usage: zorvane-cli"));
    const Result version = RunCli(dir.path, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zorvane-cli 0.8.0\n");
    EXPECT_EQ(RunCli(dir.path, "missing-folder").status, 1);
}

TEST(CommandLine, LoadsSplitsSavesAndReadsBackADocument) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 20);
    const Result r = RunCli(dir.path, "samples split save=set.zvn");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = (dir.path / "samples").string() + "/";
    EXPECT_TRUE(Has(r.out, "Open folder: " + folder + "\nImage     1 opened\nImage     2 opened\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "Image    20 opened\nEnumerate images for "));
    EXPECT_TRUE(Has(r.out, "Spam images:    10     Normal images:    10\n"));
    const ExpectedSplit split = SplitOf(dir.path / "samples");
    EXPECT_TRUE(Has(r.out, Format("Training Set: %6d  images randomly selected (about 50 %% of "
                                  "labelled images).\n",
                                  split.Train()) +
                               Format("Spam images: %5d      Normal images: %5d\n", split.trainSpam,
                                      split.trainNormal)))
        << r.out;
    EXPECT_TRUE(fs::exists(dir.path / "samples" / "ZVNLog.txt"))
        << "output files go to the sample folder";
    ASSERT_TRUE(fs::exists(dir.path / "set.zvn")) << "save= is relative to where the user started";

    const Result again = RunCli(dir.path, "set.zvn");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Open folder: " + dir.path.string() +
                             "/\nImage    20 opened\n"
                             "Spam images:    10      Normal images:    10\n");
}

TEST(CommandLine, RefusesAStepWhoseStageIsNotReached) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 4);
    const struct {
        const char* steps;
        const char* message;
    } cases[] = {
        {"train", "step 'train' needs training features: run 'extract' first"},
        {"extract", "step 'extract' needs a training set: run 'split' first"},
        {"split extract test", "step 'test' needs a trained classifier"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(dir.path, std::string("samples ") + c.steps);
        EXPECT_EQ(r.status, 2) << c.steps;
        EXPECT_TRUE(Has(r.err, c.message)) << c.steps << ": " << r.err;
    }
}

TEST(CommandLine, TrainsTestsClassifiesAndCrossValidates) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 60);
    const fs::path work = dir.path / "work";
    const std::string spam = FirstSpam(dir.path / "samples");
    const std::string image = (dir.path / "samples" / spam).string();
    const Result r =
        RunCli(dir.path, "--workdir work samples split extract train test classify=" + image +
                             " histograms crossval");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const ExpectedSplit split = SplitOf(dir.path / "samples");
    const int tested = split.labelled - split.Train();
    for (const std::string& line :
         {Format("Extrac all feature vectors from training set: %4d images.\n", split.Train()),
          std::string("Training boosting tree for both color and gradient features\n"),
          std::string("Classifier trained in "),
          Format("Test classifier for testing set: %4d images.\n", tested),
          std::string("Classification Accuracy : "), std::string("Color    feature Accuracy : "),
          std::string("Gradient feature Accuracy: "), spam + " is classified as ",
          std::string("Extract Color Feature     :   64-D for "),
          std::string("Test classifier 5-fold cross-validation\n"),
          std::string("Training and testing round 4:\n"),
          std::string("Average Classification Accuracy : ")})
        EXPECT_TRUE(Has(r.out, line)) << line;
    for (const char* file :
         {"ZVNLog.txt", "TrainFeature_C.txt", "TrainFeature_G.txt", "TestFeature_C.txt",
          "TestFeature_G.txt", "ErrorSet.txt", "Color_BoostNode1.xml", "Gradient_BoostNode1.xml",
          "Color Histogram_HistDebug.txt", "Gradient Histogram_HistDebug.txt"})
        EXPECT_TRUE(fs::exists(work / file)) << file;
    EXPECT_FALSE(fs::exists(dir.path / "samples" / "ZVNLog.txt"));

    // One test run and five folds: 6 error-set blocks; the test run's images and every labelled
    // image once more in the folds, per kind.
    std::ifstream errors(work / "ErrorSet.txt");
    int blocks = 0;
    for (std::string line; std::getline(errors, line);)
        blocks += line.rfind("Error Set of image names at ", 0) == 0;
    EXPECT_EQ(blocks, 6);
    std::ifstream records(work / "TestFeature_C.txt");
    int lines = 0;
    for (std::string line; std::getline(records, line);) ++lines;
    EXPECT_EQ(lines, 2 * (tested + split.labelled));
}
