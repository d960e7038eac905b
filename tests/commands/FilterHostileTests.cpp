/*
 * Alters real filter files and checks that a workbench refuses them, then checks how a chosen
 * threshold and a full training split show up in results and in the exported file. The damage
 * tests follow one path: TrainAndExport writes a filter, Unpack gives its text, each case changes
 * one thing, and ExpectRefused loads the outcome into a new workbench. Each case names a part of
 * the expected reason, so a file refused for another cause fails too. The other tests compare
 * scores, counts, log lines and filter text between workbenches or against the known number of
 * images.
 */
#include <gtest/gtest.h>

#include <zlib.h>
#include <algorithm>
#include <cmath>

#include "filter/FilterFile.h"
#include "tests/commands/FilterFixture.h"

namespace {

class FilterHostile : public FilterRoundTrip {};

// `text` with the first number after `anchor` replaced by `value`.
std::string SetNumberAfter(std::string text, const std::string& anchor, const std::string& value) {
    // Only the first match of the anchor counts. With "gamma: 0.5" and the value .nan, the search
    // starts after the colon, skips the space, and replaces 0.5 to give "gamma: .nan".
    const auto at = text.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    if (at == std::string::npos) return text;
    const auto start = text.find_first_of("-0123456789.", at + anchor.size());
    // The e and the signs keep an exponent whole: stopping at the e of 1.5e-05 would leave "e-05"
    // behind the new value. If the number ends the text, end is npos and replace stops at the end
    // of the string.
    const auto end = text.find_first_not_of("-+0123456789.e", start);
    return text.replace(start, end - start, value);
}

// A gzip stream of `head` and then `size` spaces, made a megabyte at a time at the fastest
// level: what would unpack past any limit costs little to make.
std::string GzipPadded(const std::string& head, std::size_t size) {
    // Zeroed fields leave the allocator pointers null, which makes zlib use its own.
    z_stream stream{};
    // The 15 is the largest window, and adding 16 asks for a gzip wrapper instead of a zlib one.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::string out, pad(std::size_t{1} << 20, ' ');
    std::vector<char> buffer(1 << 16);
    auto feed = [&](const std::string& in, int flush) {
        // deflate only reads its input, so casting the const away does not let it change the
        // string.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        // A full output buffer means deflate may have more to give, so it is called again. Space
        // left over means it has taken all the input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    // Padding goes in whole pads, so the size is rounded up to a full megabyte: asking for 1 space
    // writes 1,048,576.
    for (std::size_t done = 0; done < size; done += pad.size()) feed(pad, Z_NO_FLUSH);
    // Finishing with no input writes out what deflate still holds and the gzip trailer; without it
    // the stream would be incomplete.
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// Unpacks under kMaxFilterBytes, the same limit that the padded case is built to exceed.
std::string Unpack(const fs::path& filter) {
    std::string text, error;
    EXPECT_TRUE(zv::GunzipBytes(ReadBytes(filter), kMaxFilterBytes, text, error)) << error;
    return text;
}

int CountLines(const Bench& bench, const std::string& part) {
    // The list is held in a local, so begin() and end() below belong to the same one even if
    // GetLines returns a new list on each call.
    const auto lines = bench.log.GetLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// One altered filter: the label shown when the case fails, the whole file content, and a piece of
// text that the refusal must contain.
struct Damage {
    const char* name;
    std::string bytes;
    const char* reason;
};

void ExpectRefused(const fs::path& folder, const std::vector<Damage>& cases) {
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "bad.zvf";
        WriteBytes(file, c.bytes);
        // A new Bench for each case, so nothing left over from one load can affect the next; the
        // file itself is overwritten each time.
        Bench bench;
        std::string reason;
        EXPECT_FALSE(bench.workbench.LoadFilter(file.string(), reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // A refused file must also leave the classifier stage closed, so that a partly read model
        // cannot be used for classifying.
        EXPECT_FALSE(bench.workbench.GetFlags().m_bClassifierReady);
    }
}

}  // namespace

// A filter file from a stranger cannot crash the reader nor make it allocate what the file
// does not hold: each damage of a real filter is refused with its reason.
TEST_F(FilterHostile, DamagedSvmFiltersAreRefusedWithTheirReason) {
    Bench trained;
    const fs::path good = trained.work.path / "svm.zvf";
    TrainAndExport(trained, "svm+layout", {}, Set(), New(), good.string());
    const std::string packed = ReadBytes(good);
    const std::string text = Unpack(good);
    std::string dashes, indents = "deep:\n";
    // In YAML each dash opens a sequence inside the one before, so a single line nests 50,000
    // levels.
    for (int i = 0; i < 50000; ++i) dashes += "- ";
    // Each line is indented one space more than the last, from 1 to 1,999, so the value of each
    // key is the map on the next line.
    for (int i = 1; i < 2000; ++i) indents += std::string(i, ' ') + "a:\n";
    // The nesting cases append to a valid text, and the number cases change one field and leave
    // the rest intact. The last three concern the compressed stream: two gzip streams in a row are
    // valid gzip, yet a filter must be a single one. The padded case starts with the whole valid
    // text and adds only spaces, so its size alone is at fault.
    ExpectRefused(
        trained.work.path,
        {
            {"50,000 brackets deep", Gzip(text + "deep: " + std::string(50000, '[')),
             "nests deeper"},
            {"50,000 sequences deep", Gzip(text + "deep: " + dashes), "nests deeper"},
            {"2,000 maps deep", Gzip(text + indents), "nests deeper"},
            {"a line that is no key nor item", Gzip(text + "co%\n"), "no key nor item"},
            {"a key after a run of dashes",
             Gzip(Replace(text, "\nlearner:", "\n------------------learner:")), "no key nor item"},
            {"support vector index out of range", Gzip(SetNumberAfter(text, "index: [", "100000")),
             "index is out of range"},
            {"negative support vector index", Gzip(SetNumberAfter(text, "index: [", "-1")),
             "index is out of range"},
            {"huge support vector count of the decision",
             Gzip(SetNumberAfter(text, "sv_count:", "300000000")), "decision function is damaged"},
            {"more support vectors than training images",
             Gzip(SetNumberAfter(text, "sv_total:", "2000000000")),
             "more support vectors than it had training images"},
            {"huge row length", Gzip(SetNumberAfter(text, "var_count:", "2000000000")),
             "wrong length"},
            {"huge matrix", Gzip(SetNumberAfter(text, "cols:", "100000000")),
             "standardisation is damaged"},
            {"NaN in the mean", Gzip(SetNumberAfter(text, "data: [", ".nan")),
             "not a finite number"},
            {"NaN gamma", Gzip(SetNumberAfter(text, "gamma:", ".nan")), "not a finite number"},
            {"infinite rho", Gzip(SetNumberAfter(text, "rho:", "-.inf")), "not a finite number"},
            {"junk after the gzip stream", packed + "junk", "after its compressed stream"},
            {"a second gzip stream", packed + packed, "after its compressed stream"},
            {"inflating past the limit", GzipPadded(text, kMaxFilterBytes), "unpacks to more than"},
        });
}

// The boosted model's trees are indexed by their split variables and walked by their shape.
TEST_F(FilterHostile, DamagedBoostFiltersAreRefusedWithTheirReason) {
    Bench trained;
    const fs::path good = trained.work.path / "boost.zvf";
    TrainAndExport(trained, "boost", {}, Set(), New(), good.string());
    const std::string text = Unpack(good);
    // The first weak tree without its last node: a split is left with one child.
    const std::string tree = "\n         -\n            nodes:\n";
    // Starting one past the first match finds the second tree, so the first weak tree lies between
    // the two.
    const auto secondTree = text.find(tree, text.find(tree) + 1);
    // Searching backwards from the second tree finds the last node of the first. With no second
    // tree the search would start at the end of the text, and the assertion below stops the test.
    const auto lastNode = text.rfind("\n               -\n", secondTree);
    ASSERT_NE(secondTree, std::string::npos);
    // Both markers begin with their line break, so the second tree follows directly on the last
    // node that is kept.
    const std::string cut = text.substr(0, lastNode) + text.substr(secondTree);
    // Wrong counts and indexes share one reason here, while the NaN threshold has its own. The
    // space in front of le: keeps the anchor from matching the end of a longer key.
    ExpectRefused(trained.work.path,
                  {
                      {"split variable out of range", Gzip(SetNumberAfter(text, "var:", "100000")),
                       "model is not usable"},
                      {"huge weak tree count", Gzip(SetNumberAfter(text, "ntrees:", "2000000000")),
                       "model is not usable"},
                      {"huge variable count", Gzip(SetNumberAfter(text, "var_all:", "2000000000")),
                       "model is not usable"},
                      {"variable order out of range",
                       Gzip(SetNumberAfter(text, "var_idx: [", "100000")), "model is not usable"},
                      {"weak tree missing a leaf", Gzip(cut), "model is not usable"},
                      {"NaN split threshold", Gzip(SetNumberAfter(text, " le:", ".nan")),
                       "not a finite number"},
                  });
}

// With a filter, Test Labelled Folder at a share sets the threshold so that at most that share
// of the folder's normal images is blocked, and no fewer than it allows; the model stays, and
// the file says where the threshold came from.
TEST_F(FilterHostile, ThresholdChosenOnAFolderBlocksAtMostItsShareOfNormalImages) {
    Bench trained;
    const fs::path first = trained.work.path / "f.zvf";
    TrainAndExport(trained, "svm+layout", {}, Set(), New(), first.string());
    const std::string firstText = Unpack(first);
    for (const double rate : {0.0, 0.25, 0.5}) {
        SCOPED_TRACE(rate);
        Bench bench;
        std::string error;
        ASSERT_TRUE(bench.workbench.LoadFilter(first.string(), error)) << error;
        // Must come before TestFolder, the call that picks the threshold.
        bench.workbench.SetFolderMaxFalseBlock(rate);
        ASSERT_TRUE(bench.workbench.TestFolder(New().string(), error)) << error;
        const fs::path second = bench.work.path / "g.zvf";
        ASSERT_TRUE(bench.workbench.ExportFilter(second.string(), error)) << error;

        // Two new workbenches classify the same folder, one with the new filter and one with the
        // first, so a difference in results comes from the files.
        Bench used;
        ASSERT_TRUE(used.workbench.LoadFilter(second.string(), error)) << error;
        ASSERT_TRUE(used.workbench.ClassifyFolder(New().string(), error)) << error;
        Bench original;
        ASSERT_TRUE(original.workbench.LoadFilter(first.string(), error)) << error;
        ASSERT_TRUE(original.workbench.ClassifyFolder(New().string(), error)) << error;
        const auto& got = used.workbench.GetLastFolderSummary().scores;
        const auto& before = original.workbench.GetLastFolderSummary().scores;
        // The loop indexes both lists with i, so it may run only if they are equally long.
        ASSERT_EQ(got.size(), before.size());
        int normal = 0, blocked = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Scores must be exactly equal, since only the threshold may move. Pairing by index
            // relies on both runs listing the images in the same order.
            EXPECT_EQ(got[i].score, before[i].score) << got[i].file;
            // rfind at position 0 looks only at the start of the name, so images not labelled
            // normal are skipped.
            if (got[i].file.rfind("zzz_", 0) != 0) continue;
            ++normal;
            blocked += got[i].bSpam;
        }
        // The set-up makes 8 normal images in this folder. Without this check, finding none would
        // make the next comparison 0 against 0.
        ASSERT_EQ(normal, 8);
        // The products are exact for these rates: 0, 2 and 4 of the 8 images. Equality also needs
        // normal scores that are not tied at the threshold, as tied images are blocked or passed
        // together.
        EXPECT_EQ(blocked, static_cast<int>(std::floor(rate * normal)));

        const std::string text = Unpack(second);
        // The texts must agree from the model line to the end, so the threshold and where it came
        // from have to be written above that line.
        EXPECT_EQ(text.substr(text.find("\nmodel:")), firstText.substr(firstText.find("\nmodel:")));
        EXPECT_NE(text.find("rule: share"), std::string::npos) << text.substr(0, 900);
        EXPECT_NE(text.find("over: folder"), std::string::npos);
        EXPECT_NE(text.find("folder: " + New().string()), std::string::npos);
        EXPECT_NE(text.find("blocked: " + std::to_string(blocked)), std::string::npos);
        // The training summary is the first filter's still.
        EXPECT_NE(text.find("sampleFolder: " + Set().string()), std::string::npos);
    }
}

// A share for a folder needs normal images there to be chosen on.
TEST_F(FilterHostile, ThresholdNeedsNormalImagesInTheFolder) {
    Bench trained;
    const fs::path filter = trained.work.path / "f.zvf";
    TrainAndExport(trained, "svm", {}, Set(), New(), filter.string());
    const fs::path spamOnly = trained.work.path / "spam";
    fs::create_directories(spamOnly);
    // The label is in the file name: leaving out the zzz_ images copies the eight spam ones.
    for (const auto& entry : fs::directory_iterator(New()))
        if (entry.path().filename().string().rfind("zzz_", 0) != 0)
            fs::copy_file(entry.path(), spamOnly / entry.path().filename());
    Bench bench;
    std::string error;
    ASSERT_TRUE(bench.workbench.LoadFilter(filter.string(), error)) << error;
    bench.workbench.SetFolderMaxFalseBlock(0.1);
    // The folder does hold images, so what is refused is the lack of normal ones, not an empty
    // folder.
    EXPECT_FALSE(bench.workbench.TestFolder(spamOnly.string(), error));
    EXPECT_NE(error.find("labelled normal"), std::string::npos) << error;
}

// split=all: every labelled image trains and the filter counts them all; testing then has
// nothing to test, and says so.
TEST_F(FilterHostile, SplitAllTrainsOnEveryLabelledImage) {
    Bench bench;
    CWorkbench& w = bench.workbench;
    std::string error;
    ASSERT_TRUE(w.ChooseSampleFolder(Set().string(), "*.jpg"));
    ASSERT_TRUE(w.LoadSampleSet());
    ASSERT_TRUE(w.CreateTrainingSet(true));
    // Two classes of 16 images make 32. The spaces are part of the match, so a change in the
    // layout of the log line fails here.
    EXPECT_EQ(CountLines(bench, "Training Set:     32  images"), 1);
    ASSERT_TRUE(w.ExtractTrainFeature());
    ASSERT_TRUE(w.SetLearner("svm+layout", error)) << error;
    ASSERT_TRUE(w.TrainClassifier());
    const fs::path filter = bench.work.path / "all.zvf";
    ASSERT_TRUE(w.ExportFilter(filter.string(), error)) << error;
    const std::string text = Unpack(filter);
    // Matching both counts with their line breaks means they must stand on adjoining lines, and a
    // count such as 160 cannot pass for 16.
    EXPECT_NE(text.find("   spam: 16\n   normal: 16\n"), std::string::npos) << text.substr(0, 900);
    // Checked before testing, so that the failure expected below cannot have come from training or
    // export.
    EXPECT_FALSE(w.HasFailed()) << w.GetFailure();

    w.TestAllSamples();
    EXPECT_EQ(CountLines(bench, "the testing set has no images"), 1);
    EXPECT_TRUE(w.HasFailed());
}
