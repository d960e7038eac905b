/*
 * Exports trained filters, loads them in a fresh bench and compares the results with those of the
 * run that trained them. The export helper trains, classifies the new images and returns their
 * scores, which serve as the expected values. Other tests export a loaded filter again, borrow a
 * filter for a single folder, and load files damaged in known ways. A bench keeps its learner and
 * last summary between calls, so the order of the calls is part of what is tested.
 */
#include <gtest/gtest.h>

#include "tests/commands/FilterFixture.h"

// A filter decides as the run that trained it: the same score, to the last bit, and the same
// decision on every image, for every learner, with its own threshold or one chosen for a share.
TEST_F(FilterRoundTrip, DecidesAsTheTrainingRunForEveryLearner) {
    // An empty share keeps the learner's own threshold. The two cases with 0.1 cover a threshold
    // chosen for a share, once for a joined learner and once for the trees.
    const struct {
        const char* learner;
        std::optional<double> share;
    } cases[] = {
        {"trees", {}},          {"trees-sum", {}},         {"boost", {}},
        {"svm", {}},            {"boost+layout", {}},      {"svm+layout", {}},
        {"svm+layout+text", {}}, {"boost+text", {}},       {"svm+layout", 0.1},
        {"trees", 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.learner) + (c.share ? " at a share" : ""));
        Bench trained;
        const std::string filter = (trained.work.path / "f.zvf").string();
        const auto expected = TrainAndExport(trained, c.learner, c.share, Set(), New(), filter);
        // Stops here if the images were not found; two empty lists of scores would otherwise agree
        // and prove nothing.
        ASSERT_EQ(expected.images, 16);

        Bench used;
        std::string error;
        ASSERT_TRUE(used.workbench.LoadFilter(filter, error)) << error;
        // A new bench starts with trees, so for the other learners the name must have come from
        // the file.
        EXPECT_EQ(used.workbench.GetLearner().strName, c.learner);
        ASSERT_TRUE(used.workbench.ClassifyFolder(New().string(), error)) << error;
        const auto& got = used.workbench.GetLastFolderSummary();
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(got.scores.size(), expected.scores.size());
        for (std::size_t i = 0; i < got.scores.size(); ++i) {
            EXPECT_EQ(got.scores[i].file, expected.scores[i].file);
            // Compared exactly, with no tolerance: a model number written with too few digits
            // would show up here.
            EXPECT_EQ(got.scores[i].score, expected.scores[i].score) << got.scores[i].file;
            EXPECT_EQ(got.scores[i].bSpam, expected.scores[i].bSpam) << got.scores[i].file;
        }
        // Test A Sample takes its own path for the trees' rule: it agrees too.
        const std::string image = (New() / expected.scores.front().file).string();
        ASSERT_TRUE(trained.workbench.TestSample(image));
        ASSERT_TRUE(used.workbench.TestSample(image));
        // The whole log line is compared, so the wording and the printed figures must agree as
        // well as the decision.
        EXPECT_EQ(used.LastLine(), trained.LastLine());
        EXPECT_FALSE(used.workbench.HasFailed()) << used.workbench.GetFailure();
    }
}

// A filter exported from a filter is the same filter, training summary and all.
TEST_F(FilterRoundTrip, ExportingAFilterAgainKeepsItsContents) {
    Bench trained;
    const fs::path first = trained.work.path / "a.zvf";
    // A share is given so that a chosen threshold is among the contents that have to survive the
    // second export.
    TrainAndExport(trained, "svm+layout", 0.1, Set(), New(), first.string());
    // This bench loads no samples, so the training summary in its export can come from nowhere but
    // the first filter.
    Bench used;
    std::string error;
    ASSERT_TRUE(used.workbench.LoadFilter(first.string(), error)) << error;
    const fs::path second = used.work.path / "b.zvf";
    ASSERT_TRUE(used.workbench.ExportFilter(second.string(), error)) << error;
    std::string a, b;
    // The unpacked texts are compared, since packed files may differ in bytes and still hold the
    // same text.
    ASSERT_TRUE(zv::GunzipBytes(ReadBytes(first), 1 << 24, a, error));
    ASSERT_TRUE(zv::GunzipBytes(ReadBytes(second), 1 << 24, b, error));
    EXPECT_EQ(a, b);
    // Guards against two texts that agree because both lack the summary; as they are equal, one
    // search covers both.
    EXPECT_NE(a.find("sampleFolder: " + Set().string()), std::string::npos) << a;
}

// The window's Classify Folder with a filter file: the filter decides for that folder, and the
// trained learner decides again afterwards.
TEST_F(FilterRoundTrip, AFilterForOneFolderLeavesTheTrainedLearner) {
    Bench other;
    const fs::path filter = other.work.path / "svm.zvf";
    // The first image's score under each learner serves as a marker for who decided. The test can
    // tell them apart as long as the two scores differ.
    const auto svm = TrainAndExport(other, "svm", {}, Set(), New(), filter.string());
    Bench bench;
    const auto trees = TrainAndExport(bench, "trees", {}, Set(), New(),
                                      (bench.work.path / "t.zvf").string());
    std::string error;
    ASSERT_TRUE(bench.workbench.ClassifyFolderWithFilter(New().string(), filter.string(), error))
        << error;
    EXPECT_EQ(bench.workbench.GetLastFolderSummary().scores.front().score,
              svm.scores.front().score);
    // No training in between: the trees must have been kept aside while the borrowed filter was in
    // use.
    ASSERT_TRUE(bench.workbench.ClassifyFolder(New().string(), error)) << error;
    EXPECT_EQ(bench.workbench.GetLearner().strName, "trees");
    EXPECT_EQ(bench.workbench.GetLastFolderSummary().scores.front().score,
              trees.scores.front().score);
    // A missing filter fails the call, and the reason has to name the file.
    EXPECT_FALSE(bench.workbench.ClassifyFolderWithFilter(New().string(),
                                                          (bench.work.path / "none.zvf").string(),
                                                          error));
    EXPECT_NE(error.find("none.zvf"), std::string::npos) << error;
}

// A file that is no usable filter is refused with its reason, and nothing changes.
TEST_F(FilterRoundTrip, DamagedForeignAndNewerFilesAreRefusedWithTheirReason) {
    Bench trained;
    const fs::path good = trained.work.path / "good.zvf";
    // The cases below edit keys of this very export, such as its learner name and its dimension of
    // 138, so another learner here would need other replacements.
    TrainAndExport(trained, "svm+layout", {}, Set(), New(), good.string());
    const std::string packed = ReadBytes(good);
    std::string text, error;
    ASSERT_TRUE(zv::GunzipBytes(packed, 1 << 24, text, error)) << error;
    // The length is given because the fourth byte is zero; without it the string would end after
    // three bytes. The start looks like gzip and what follows is no valid data.
    const std::string garbage = std::string("\x1f\x8b\x08\x00", 4) + std::string(200, 'x');
    // Each case pairs a file's bytes with a part of the expected reason. Cutting 4 bytes leaves
    // half of gzip's 8-byte trailer, so the data is complete but its end is not. The edited texts
    // are packed again, which makes them sound gzip files with a wrong content; a text cut at
    // three quarters stays unpacked to reach the YAML reader directly.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "it is empty"},
        {"cut in the gzip header", packed.substr(0, 10), "truncated"},
        {"cut halfway", packed.substr(0, packed.size() / 2), "truncated"},
        {"cut before the trailer", packed.substr(0, packed.size() - 4), "truncated"},
        {"gzip garbage", garbage, "damaged"},
        {"plain text", "just some words\n", "not a Zorvane filter"},
        {"another YAML", Gzip("%YAML:1.0\n---\ncolour: blue\n"), "not a Zorvane filter"},
        {"wrong tag", Gzip(Replace(text, "format: zorvane-filter", "format: zorvane-filtre")),
         "not a Zorvane filter"},
        {"newer version", Gzip(Replace(text, "version: 1", "version: 2")), "version 2"},
        {"missing model", Gzip(text.substr(0, text.find("\nmodel:") + 1)), "no model"},
        {"plain YAML cut in the model", text.substr(0, text.size() * 3 / 4), "damaged"},
        {"wrong feature dimension", Gzip(Replace(text, "dim: 138", "dim: 100")),
         "100 values"},
        {"other feature settings", Gzip(Replace(text, "magnitude: 50", "magnitude: 40")),
         "feature settings"},
        {"unknown learner", Gzip(Replace(text, "learner: svm+layout", "learner: forest")),
         "learner is unknown"},
        {"model of another learner",
         Gzip(Replace(text, "learner: svm+layout", "learner: boost+layout")),
         "model is not usable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = trained.work.path / "bad.zvf";
        WriteBytes(file, c.bytes);
        // A new bench for each case, so the checks below see the state after one refused load and
        // nothing else.
        Bench bench;
        std::string reason;
        EXPECT_FALSE(bench.workbench.LoadFilter(file.string(), reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_NE(reason.find(file.string()), std::string::npos) << reason;
        // A refused load must leave no half-set state: nothing is ready to classify, and the
        // learner is still the initial trees although most of these files name another.
        EXPECT_FALSE(bench.workbench.GetFlags().m_bClassifierReady);
        EXPECT_EQ(bench.workbench.GetLearner().strName, "trees");
    }
    // The same text unpacked is a filter still.
    const fs::path plain = trained.work.path / "plain.zvf";
    // Also shows that the unpacked text in the cut case above was refused for the cut and not for
    // being unpacked.
    WriteBytes(plain, text);
    Bench bench;
    EXPECT_TRUE(bench.workbench.LoadFilter(plain.string(), error)) << error;
}
