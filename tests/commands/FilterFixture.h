/*
 * Builds what a filter test needs from nothing: images generated from given seeds, a workbench
 * with its own document and log, and a trained filter written to disk. FilterRoundTrip makes the
 * images once for a suite, and TrainAndExport takes a Bench all the way from the sample folder to
 * the filter file. The helpers at the end read, change and pack such files, so that tests can load
 * altered ones. The unnamed namespace gives each source file that includes this its own copy, the
 * static image folder included.
 */
#pragma once
// What the filter tests share: a sample folder trained on once, workbenches with a work folder
// each, and the bytes of filter files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/Workbench.h"
#include "filter/GzipText.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "tests/SampleImages.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Labelled images (spam names start with the category digit, normal ones with "zzz_").
void MakeImages(const fs::path& folder, int perClass, unsigned seed) {
    std::mt19937 random(seed);
    fs::create_directories(folder);
    // Even numbers are spam and odd ones normal: perClass 8 gives 0 to 15, eight of each.
    for (int i = 0; i < 2 * perClass; ++i) {
        const bool spam = i % 2 == 0;
        const std::string name = (spam ? "1spam_" : "zzz_normal_") + std::to_string(i) + ".jpg";
        // A failed assertion returns from this function only; the caller runs on.
        ASSERT_TRUE(cv::imwrite((folder / name).string(), MakeSampleImage(spam, random)));
    }
}

// Members are built in this order and destroyed in reverse, so doc and log must stay above the
// workbench that is constructed from them.
struct Bench {
    TempDir work;
    CZorvDoc doc;
    COutputLog log;
    CWorkbench workbench{doc, log};

    Bench() {
        log.SetCapacity(200);
        std::string error;
        // ASSERT macros cannot be used in a constructor, so a failure is thrown and ends the test.
        if (!workbench.SetWorkFolder(work.path.string(), error)) throw std::runtime_error(error);
    }
    // The log must already hold a line, since back() on an empty list is undefined.
    std::string LastLine() const { return log.GetLines().back(); }
};

// One sample folder, trained on and classified by every case.
class FilterRoundTrip : public ::testing::Test {
  protected:
    // Called once for a suite, not for each case, so the cases share these images and must leave
    // them unchanged.
    static void SetUpTestSuite() {
        s_samples = new TempDir;
        MakeImages(s_samples->path / "set", 16, 11);
        MakeImages(s_samples->path / "new", 8, 23);
    }
    static void TearDownTestSuite() {
        delete s_samples;
        s_samples = nullptr;
    }
    static fs::path Set() { return s_samples->path / "set"; }
    static fs::path New() { return s_samples->path / "new"; }
    // Set() and New() dereference this without a check, so they may be called only between set-up
    // and tear-down.
    static inline TempDir* s_samples = nullptr;
};

// Trains `learner` on the set and exports it; the training run's scores of the new images.
CWorkbench::FolderSummary TrainAndExport(Bench& bench, const std::string& learner,
                                         std::optional<double> share, const fs::path& set,
                                         const fs::path& images, const std::string& filter) {
    // The order of the calls matters: each step works on the result of earlier ones, and learner
    // and share are set before training. ASSERT cannot be used in a function that returns a value,
    // so after a failed step the later ones still run.
    CWorkbench& w = bench.workbench;
    std::string error;
    EXPECT_TRUE(w.ChooseSampleFolder(set.string(), "*.jpg"));
    EXPECT_TRUE(w.LoadSampleSet());
    EXPECT_TRUE(w.CreateTrainingSet());
    EXPECT_TRUE(w.ExtractTrainFeature());
    EXPECT_TRUE(w.SetLearner(learner, error)) << error;
    w.SetMaxFalseBlock(share);
    EXPECT_TRUE(w.TrainClassifier());
    EXPECT_FALSE(w.HasFailed()) << w.GetFailure();
    EXPECT_TRUE(w.ClassifyFolder(images.string(), error)) << error;
    EXPECT_TRUE(w.ExportFilter(filter, error)) << error;
    return w.GetLastFolderSummary();
}

// A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so a caller can open the file
    // straight away.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Gzip(const std::string& text) {
    std::string packed, error;
    EXPECT_TRUE(zv::GzipBytes(text, packed, error)) << error;
    return packed;
}

// Changes the first match only. A missing `from` fails the test, since otherwise a case would go
// on with unaltered text unnoticed.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace
