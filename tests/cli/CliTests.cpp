#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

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

// Spam-like: a flat saturated background with sharp dark bars; normal-like: smooth colour
// gradients with noise.
cv::Mat MakeImage(bool spam, std::mt19937& random) {
    std::uniform_int_distribution<int> any(0, 255);
    cv::Mat image(48, 64, CV_8UC3);
    if (spam) {
        image.setTo(cv::Scalar(any(random) / 4, 200 + any(random) / 5, any(random)));
        for (int k = 0; k < 6; ++k) {
            const int x = any(random) % 56, y = any(random) % 40;
            cv::rectangle(image, cv::Rect(x, y, 2 + any(random) % 6, 3 + any(random) % 8),
                          cv::Scalar(0, 0, 0), cv::FILLED);
        }
    } else {
        for (int y = 0; y < image.rows; ++y)
            for (int x = 0; x < image.cols; ++x)
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 3 + any(random) % 9),
                                                      static_cast<uchar>(y * 4 + any(random) % 9),
                                                      static_cast<uchar>(120 + any(random) % 9));
    }
    return image;
}

void MakeFolder(const fs::path& folder, int perClass) {
    fs::create_directories(folder);
    std::mt19937 random(11);
    for (int i = 0; i < perClass; ++i) {
        cv::imwrite((folder / ("1spam" + std::to_string(100 + i) + ".jpg")).string(),
                    MakeImage(true, random));
        cv::imwrite((folder / ("zzz_photo" + std::to_string(100 + i) + ".jpg")).string(),
                    MakeImage(false, random));
    }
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
    EXPECT_EQ(RunCli(dir.path, "missing-folder").status, 1);
}

TEST(CommandLine, LoadsSplitsSavesAndReadsBackADocument) {
    TempDir dir;
    MakeFolder(dir.path / "samples", 10);
    const Result r = RunCli(dir.path, "samples split save=set.zvn");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = (dir.path / "samples").string() + "/";
    EXPECT_TRUE(Has(r.out, "Open folder: " + folder + "\nImage     1 opened\nImage     2 opened\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "Image    20 opened\nEnumerate images for "));
    EXPECT_TRUE(Has(r.out, "Spam images:    10     Normal images:    10\n"));
    EXPECT_TRUE(
        Has(r.out,
            "Training Set:     10  images randomly selected (about 50 % of labelled images).\n"
            "Spam images:     5      Normal images:     5\n"));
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
    MakeFolder(dir.path / "samples", 2);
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
    MakeFolder(dir.path / "samples", 30);
    const fs::path work = dir.path / "work";
    const std::string image = (dir.path / "samples" / "1spam100.jpg").string();
    const Result r =
        RunCli(dir.path, "--workdir work samples split extract train test classify=" + image +
                             " histograms crossval");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    for (const char* line :
         {"Extrac all feature vectors from training set:   30 images.\n",
          "Training boosting tree for both color and gradient features\n", "Classifier trained in ",
          "Test classifier for testing set:   30 images.\n",
          "Classification Accuracy : ", "Color    feature Accuracy : ",
          "Gradient feature Accuracy: ", "1spam100.jpg is classified as Spam image\n",
          "Extract Color Feature     :   64-D for ", "Test classifier 5-fold cross-validation\n",
          "Training and testing round 4:\n", "Average Classification Accuracy : "})
        EXPECT_TRUE(Has(r.out, line)) << line;
    for (const char* file :
         {"ZVNLog.txt", "TrainFeature_C.txt", "TrainFeature_G.txt", "TestFeature_C.txt",
          "TestFeature_G.txt", "ErrorSet.txt", "Color_BoostNode1.xml", "Gradient_BoostNode1.xml",
          "Color Histogram_HistDebug.txt", "Gradient Histogram_HistDebug.txt"})
        EXPECT_TRUE(fs::exists(work / file)) << file;
    EXPECT_FALSE(fs::exists(dir.path / "samples" / "ZVNLog.txt"));

    // One test run and five folds: 6 error-set blocks; 30 + 60 tested images per kind.
    std::ifstream errors(work / "ErrorSet.txt");
    int blocks = 0;
    for (std::string line; std::getline(errors, line);)
        blocks += line.rfind("Error Set of image names at ", 0) == 0;
    EXPECT_EQ(blocks, 6);
    std::ifstream records(work / "TestFeature_C.txt");
    int lines = 0;
    for (std::string line; std::getline(records, line);) ++lines;
    EXPECT_EQ(lines, 2 * (30 + 60));
}
