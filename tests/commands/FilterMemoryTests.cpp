/*
 * Trains filters on a small image set, exports them, and checks how the memory of known images
 * inside a filter file changes verdicts. A test usually exports with one bench and loads the file
 * with another, so that what the second bench knows has come through the file. Teaching rewrites
 * that file, so later loads depend on the order of the steps. Verdicts are read from the last log
 * line, image counts from the whole log, and stored keys from the unpacked filter text. Damaged
 * and old memories are made by editing that text and packing it again before a load.
 */
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "features/ImagePrint.h"
#include "report/Base64.h"
#include "tests/commands/FilterFixture.h"

namespace {

// A training image re-sent as a campaign would: 4 % off two edges, brighter, re-encoded.
fs::path WriteVariant(const fs::path& from, const fs::path& to) {
    // Integer division sets the crop: a picture 500 pixels wide loses 500 / 25 = 20 columns at the
    // left, and one narrower than 25 loses none. Rows go from the top in the same way, while the
    // right and bottom edges stay.
    cv::Mat image = cv::imread(from.string(), cv::IMREAD_COLOR);
    image = image(cv::Rect(image.cols / 25, image.rows / 25, image.cols - image.cols / 25,
                           image.rows - image.rows / 25))
                .clone();
    // Depth and contrast stay as they are; 15 is added to each channel and the sum saturates, so
    // 250 becomes 255 and does not wrap round.
    image.convertTo(image, -1, 1.0, 15);
    // An expectation rather than an assertion, here and in the other helpers that return a value:
    // the ASSERT macros return without one and compile only in void functions.
    EXPECT_TRUE(cv::imwrite(to.string(), image, {cv::IMWRITE_JPEG_QUALITY, 60}));
    return to;
}

// A failed unpacking marks the test as failed but does not stop it; the caller then goes on with
// whatever text was filled in.
std::string Gunzip(const std::string& bytes) {
    std::string text, error;
    EXPECT_TRUE(zv::GunzipBytes(bytes, std::size_t{1} << 26, text, error)) << error;
    return text;
}

// Searches all lines the log holds, not just the newest, so a text logged by an earlier step of
// the same bench counts as well.
bool LogHas(const Bench& bench, const std::string& text) {
    for (const std::string& line : bench.log.GetLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Adds one helper to the round-trip fixture, whose training set, set of new images and export
// routine the tests here share.
class FilterMemory : public FilterRoundTrip {
  protected:
    // A trees filter of the set, with the memory or without.
    static fs::path Export(Bench& bench, bool bMemory, const std::string& name) {
        // Must come before the export, since the setting decides whether the written file carries
        // a memory.
        bench.workbench.SetMemory(bMemory);
        const fs::path filter = bench.work.path / name;
        // No share is asked for, so the learner keeps its own threshold.
        TrainAndExport(bench, "trees", std::nullopt, Set(), New(), filter.string());
        return filter;
    }
};

}  // namespace

// The variant stays close to the training spam it was made from, even after it is taught as
// normal. The later verdicts therefore show that the taught normal image prevails over the spam
// image that matched before.
TEST_F(FilterMemory, AVariantOfKnownSpamIsSpamByTheMemoryAndATaughtNormalImagePasses) {
    Bench trainer;
    const fs::path filter = Export(trainer, true, "memory.zvf");
    const fs::path variant = WriteVariant(Set() / "1spam_0.jpg", trainer.work.path / "v.jpg");

    // A fresh bench has neither trained nor loaded samples: its near-duplicate verdict has to come
    // from the memory in the file.
    Bench user;
    std::string error;
    ASSERT_TRUE(user.workbench.LoadFilter(filter.string(), error)) << error;
    ASSERT_TRUE(user.workbench.TestSample(variant.string()));
    EXPECT_NE(user.LastLine().find("Spam image (near-duplicate of known spam)"), std::string::npos)
        << user.LastLine();

    // Taught as normal, the same picture passes, in this run and in the next.
    const std::string before = ReadBytes(filter);
    // No path is given: teaching works on the loaded filter and writes back to the file it came
    // from, as the changed bytes below confirm.
    ASSERT_TRUE(user.workbench.LearnNormal(variant.string(), error)) << error;
    // Training stored 8 spam and 8 normal images; the one taught makes 9 normal and leaves the
    // spam count alone.
    EXPECT_TRUE(LogHas(user, "its memory holds 8 spam and 9 normal images"));
    EXPECT_NE(ReadBytes(filter), before);
    // If the rewrite goes through a temporary file, that file must be gone once teaching has
    // returned.
    for (const auto& entry : fs::directory_iterator(filter.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // Tested without loading again, so teaching must update the memory in use as well as the one
    // on disk.
    ASSERT_TRUE(user.workbench.TestSample(variant.string()));
    EXPECT_NE(user.LastLine().find("Normal Image (near-duplicate of a known normal image)"),
              std::string::npos)
        << user.LastLine();
    // A third bench sees nothing but the rewritten file, which proves that the lesson was saved.
    Bench next;
    ASSERT_TRUE(next.workbench.LoadFilter(filter.string(), error)) << error;
    ASSERT_TRUE(next.workbench.TestSample(variant.string()));
    EXPECT_NE(next.LastLine().find("known normal image"), std::string::npos) << next.LastLine();
}

TEST_F(FilterMemory, AFilterWithoutMemoryDecidesAsBeforeUntilTaught) {
    Bench trainer;
    const fs::path filter = Export(trainer, false, "plain.zvf");
    // The word must be absent from the whole text. The text also records the sample folder's path,
    // so a folder with this word in its name would fail the check.
    EXPECT_EQ(Gunzip(ReadBytes(filter)).find("memory"), std::string::npos);
    const fs::path variant = WriteVariant(Set() / "1spam_2.jpg", trainer.work.path / "v.jpg");
    Bench user;
    std::string error;
    ASSERT_TRUE(user.workbench.LoadFilter(filter.string(), error)) << error;
    ASSERT_TRUE(user.workbench.TestSample(variant.string()));
    // Whether the trees call the variant spam is left open; what matters is that no near-duplicate
    // is claimed without a memory.
    EXPECT_EQ(user.LastLine().find("near-duplicate"), std::string::npos) << user.LastLine();
    // Taught by a message that carries the picture, as import-mail reads one.
    const std::string jpeg = ReadBytes(variant);
    const fs::path message = trainer.work.path / "spam.eml";
    // The picture's part is declared as a plain octet stream without a file name, so it has to be
    // taken as an image without help from its headers. The text part comes first and must not stop
    // the search.
    WriteBytes(message,
               "From: a@example.org\nSubject: offer\nMIME-Version: 1.0\n"
               "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
               "Content-Type: text/plain\n\nhello\n--b\nContent-Type: application/octet-stream\n"
               "Content-Transfer-Encoding: base64\n\n" +
                   zv::EncodeBase64(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end())) + "\n--b--\n");
    ASSERT_TRUE(user.workbench.LearnSpam(message.string(), error)) << error;
    // Teaching starts a memory in a filter that had none. It holds the taught picture alone: the
    // training images are not added afterwards, and the text part of the message counts for
    // nothing.
    EXPECT_TRUE(LogHas(user, "its memory holds 1 spam and 0 normal images"));
    ASSERT_TRUE(user.workbench.TestSample(variant.string()));
    EXPECT_NE(user.LastLine().find("(near-duplicate of known spam)"), std::string::npos)
        << user.LastLine();
}

TEST_F(FilterMemory, DamagedMemoriesAreRefusedAndTeachingLeavesADamagedFileAlone) {
    Bench trainer;
    const fs::path filter = Export(trainer, true, "memory.zvf");
    const std::string text = Gunzip(ReadBytes(filter));
    // Counts must agree with the lists, so 9 or 7 against 8 stored prints is refused, as are a
    // huge and a negative count. The others put characters that are no hex digits into an item, a
    // list where a plain value belongs, and a frame that is not known.
    const std::string damaged[] = {
        Replace(text, "spamCount: 8", "spamCount: 9"),
        Replace(text, "spamCount: 8", "spamCount: 100000000"),
        Replace(text, "spamCount: 8", "spamCount: -1"),
        Replace(text, "normalCount: 8", "normalCount: 7"),
        Replace(text, "- \"", "- \"zz"),
        Replace(text, "kind: training", "kind: [ 1 ]"),
        Replace(text, "frame: content", "frame: edges"),
    };
    std::string error;
    for (const std::string& bad : damaged) {
        WriteBytes(filter, Gzip(bad));
        Bench user;
        EXPECT_FALSE(user.workbench.LoadFilter(filter.string(), error));
        EXPECT_NE(error.find("memory"), std::string::npos) << error;
    }
    // Damaged after it was read: teaching reads it again and leaves it as it is.
    WriteBytes(filter, Gzip(text));
    // Loaded while the file is whole, so this bench holds a good memory and only the file on disk
    // is damaged by the next write.
    Bench user;
    ASSERT_TRUE(user.workbench.LoadFilter(filter.string(), error)) << error;
    WriteBytes(filter, Gzip(damaged[0]));
    // Emptied so that the message checked below can come from the teaching call alone.
    error.clear();
    EXPECT_FALSE(user.workbench.LearnSpam((Set() / "1spam_0.jpg").string(), error));
    EXPECT_NE(error.find("memory"), std::string::npos) << error;
    // Refused teaching must write nothing: the damaged text is still there, not replaced by the
    // good memory this bench loaded.
    EXPECT_EQ(Gunzip(ReadBytes(filter)), damaged[0]);
}

namespace {

// The filter's text with its memory's checks taken out, as memories were written before them.
std::string WithoutChecks(const std::string& text) {
    // Cuts from the checks key up to the sources key, so whatever is written between the two goes
    // as well. The leading spaces belong to the search and tie it to the file's indentation.
    const auto from = text.find("   checks:"), to = text.find("   sources:");
    EXPECT_NE(from, std::string::npos);
    EXPECT_LT(from, to);
    return text.substr(0, from) + text.substr(to);
}

// The filter's memory as memories were written before the checks and before prints of the
// content: spam known by one print of the whole picture `image`, without checks.
std::string OldMemory(const std::string& text, const fs::path& image) {
    const std::string unchecked = WithoutChecks(text);
    // The line break in both searches picks the headings of the two lists, not a key that merely
    // starts with the same letters. Everything between them, the spam prints, is replaced below,
    // and the normal prints stay.
    const auto spam = unchecked.find("   spam:\n"), normal = unchecked.find("   normal:\n");
    EXPECT_LT(spam, normal);
    const auto print = MakeImagePrint(cv::imread(image.string(), cv::IMREAD_COLOR));
    EXPECT_TRUE(print);
    // The count has to drop to 1 along with the list, or the memory would be refused for its count
    // before the old form is tried at all.
    return Replace(unchecked.substr(0, spam) + "   spam:\n      - \"" + PrintToHex(*print) + "\"\n" +
                       unchecked.substr(normal),
                   "spamCount: 8", "spamCount: 1");
}

}  // namespace

TEST_F(FilterMemory, AnOldMemoryIsReadAndJudgedByTheFamilyRuleAndDamagedChecksAreRefused) {
    Bench trainer;
    const fs::path filter = Export(trainer, true, "memory.zvf");
    const fs::path variant = WriteVariant(Set() / "1spam_0.jpg", trainer.work.path / "v.jpg");
    const std::string text = Gunzip(ReadBytes(filter));
    const auto checks = text.find("   checks:");
    ASSERT_NE(checks, std::string::npos);
    std::string badCheck = text, missingCheck = text;
    // The searched text is three characters long, so the insertion lands just inside the opening
    // quote of the first check.
    badCheck.insert(text.find("- \"", checks) + 3, "zz");
    // Removes one whole item with its line break, leaving valid YAML with one check fewer than
    // there are prints.
    const auto item = text.find("         - \"", checks);
    missingCheck.erase(item, text.find('\n', item) + 1 - item);
    std::string error;
    for (const std::string& bad : {badCheck, missingCheck}) {
        WriteBytes(filter, Gzip(bad));
        Bench user;
        EXPECT_FALSE(user.workbench.LoadFilter(filter.string(), error));
        EXPECT_NE(error.find("check"), std::string::npos) << error;
    }

    // Overwrites the damaged file with a memory that has no checks at all. That is accepted,
    // whereas a list of checks with one missing was refused above.
    WriteBytes(filter, Gzip(OldMemory(text, Set() / "1spam_0.jpg")));
    Bench user;
    ASSERT_TRUE(user.workbench.LoadFilter(filter.string(), error)) << error;
    ASSERT_TRUE(user.workbench.TestSample(variant.string()));
    EXPECT_NE(user.LastLine().find("(near-duplicate of known spam)"), std::string::npos)
        << user.LastLine();
    // Taught, the old prints keep having no checks and the new one has its own.
    ASSERT_TRUE(user.workbench.LearnNormal((New() / "zzz_normal_1.jpg").string(), error)) << error;
    const std::string taught = Gunzip(ReadBytes(filter));
    // A print without a check is marked as none, which keeps one entry for each print and so keeps
    // the rewritten file loadable.
    EXPECT_NE(taught.find("- none"), std::string::npos);
    // Its prints are of whole pictures, and so is the one taught.
    EXPECT_EQ(taught.find("frame"), std::string::npos);
    // The file now mixes prints with and without checks, and must still load.
    Bench next;
    ASSERT_TRUE(next.workbench.LoadFilter(filter.string(), error)) << error;
}

namespace {

// An offer on a white page, inside margins of `left` and `top` pixels.
fs::path WritePage(const fs::path& to, int left, int top) {
    // The page grows with its margins, so the content is not cut: 20 and 16 give 320 by 276
    // pixels, 70 and 50 give 370 by 310. The space right of the bar stays at 40.
    cv::Mat page(260 + top, 300 + left, CV_8UC3, cv::Scalar::all(255));
    cv::rectangle(page, cv::Rect(left, top, 260, 40), cv::Scalar(30, 30, 170), cv::FILLED);
    // Five lines, at 90, 124, 158, 192 and 226 below the top margin. The price is the line's own
    // y, so pages with another top margin also differ in their figures: they start at $106 for 16
    // and at $140 for 50.
    for (int y = top + 90; y < top + 230; y += 34)
        cv::putText(page, "Cheap watches $" + std::to_string(y), cv::Point(left, y),
                    cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(40, 120, 20), 2);
    EXPECT_TRUE(cv::imwrite(to.string(), page, {cv::IMWRITE_JPEG_QUALITY, 80}));
    return to;
}

}  // namespace

// A page re-sent with other margins is known by the page taught.
TEST_F(FilterMemory, APageTaughtAsSpamIsKnownWhateverItsMargins) {
    Bench trainer;
    // Exported without a memory, so the taught page is the single image known and a match cannot
    // come from the training set.
    const fs::path filter = Export(trainer, false, "plain.zvf");
    const fs::path page = WritePage(trainer.work.path / "page.jpg", 20, 16);
    const fs::path resent = WritePage(trainer.work.path / "resent.jpg", 70, 50);
    Bench user;
    std::string error;
    ASSERT_TRUE(user.workbench.LoadFilter(filter.string(), error)) << error;
    ASSERT_TRUE(user.workbench.LearnSpam(page.string(), error)) << error;
    // A memory begun by teaching takes prints of the content; the old memory in the test above
    // stays with whole pictures.
    EXPECT_NE(Gunzip(ReadBytes(filter)).find("frame: content"), std::string::npos);
    ASSERT_TRUE(user.workbench.TestSample(resent.string()));
    EXPECT_NE(user.LastLine().find("(near-duplicate of known spam)"), std::string::npos)
        << user.LastLine();
}

// The window's Teach Filter: any filter file, at any stage, without touching what decides in
// this run.
TEST_F(FilterMemory, TeachFilterTeachesTheFileItIsGiven) {
    Bench trainer;
    const fs::path filter = Export(trainer, true, "memory.zvf");
    const fs::path variant = WriteVariant(Set() / "1spam_0.jpg", trainer.work.path / "v.jpg");
    std::string error;
    // The flag tells the class: false teaches the image as normal, true as spam.
    ASSERT_TRUE(trainer.workbench.TeachFilter(filter.string(), variant.string(), false, error))
        << error;
    EXPECT_TRUE(LogHas(trainer, "its memory holds 8 spam and 9 normal images"));
    // The run's own learner has no memory and decides as it did.
    ASSERT_TRUE(trainer.workbench.TestSample(variant.string()));
    EXPECT_EQ(trainer.LastLine().find("near-duplicate"), std::string::npos) << trainer.LastLine();

    Bench user;  // nothing loaded or trained
    // A folder teaches each of its images: the 16 new ones bring the 8 spam images to 24. The 9
    // normal ones include the variant taught by the other bench, so lessons add up in the file.
    ASSERT_TRUE(user.workbench.TeachFilter(filter.string(), New().string(), true, error)) << error;
    EXPECT_TRUE(LogHas(user, "its memory holds 24 spam and 9 normal images"));
    // A missing filter is an error; teaching does not begin a new file.
    EXPECT_FALSE(user.workbench.TeachFilter((user.work.path / "none.zvf").string(),
                                            variant.string(), true, error));
    ASSERT_TRUE(user.workbench.LoadFilter(filter.string(), error)) << error;
    // Sixteen more spam prints must not displace the normal image taught before them.
    ASSERT_TRUE(user.workbench.TestSample(variant.string()));
    EXPECT_NE(user.LastLine().find("known normal image"), std::string::npos) << user.LastLine();
}

// With --memory, cross-validation and the comparison say what a memory of each fold's
// training images decides; without it their lines stay as they were.
TEST_F(FilterMemory, FoldsCountWhatTheMemoryDecidesOnlyWithTheMemory) {
    for (const bool bMemory : {false, true}) {
        Bench bench;
        // The lines are counted over the whole run, so the log needs room to keep the early ones.
        bench.log.SetCapacity(5000);
        CWorkbench& w = bench.workbench;
        w.SetMemory(bMemory);
        // Reads the log anew at each call, so its result is a running total: cross-validation adds
        // one line and the comparison a second.
        auto lines = [&] {
            const auto& all = bench.log.GetLines();
            return std::count_if(all.begin(), all.end(), [](const std::string& line) {
                return line.find(" of 32 test images (") != std::string::npos;
            });
        };
        ASSERT_TRUE(w.ChooseSampleFolder(Set().string(), "*.jpg"));
        ASSERT_TRUE(w.LoadSampleSet());
        ASSERT_TRUE(w.CrossValidation());
        EXPECT_EQ(LogHas(bench, "Memory of each fold's training images: decided"), bMemory);
        EXPECT_EQ(lines(), bMemory ? 1 : 0);
        std::string error;
        ASSERT_TRUE(w.CompareClassifiers({"trees"}, error)) << error;
        EXPECT_EQ(lines(), bMemory ? 2 : 0);
    }
}
