/*
 * Tests classify-mail end to end: a real workbench is trained on generated images, messages are
 * built as text, and what the command writes is compared byte for byte with the input plus its
 * verdict header. The expected scores are not constants; they come from running the folder
 * classifier on the same image files, so both routes must agree to four decimals. The usual path
 * is to build a bench, take the folder verdicts, set limits if the test needs them, then classify.
 * Limits stay set on a bench until they are replaced, so the order of those calls matters within a
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "platform/StringFormat.h"
#include "sampleset/ZorvDoc.h"
#include "tests/SampleImages.h"
#include "tests/TempDir.h"
#include "tests/mail/MailText.h"

namespace fs = std::filesystem;
using namespace mailtext;

namespace {

// Ends in the space that separates name and value, so a verdict can be appended directly.
const char* const kHeader = "X-Zorvane-Image-Spam: ";

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A workbench trained on a small folder of spam-like and normal-like images.
struct TrainedBench {
    // Members are built in this order and destroyed in reverse: doc and log must come before
    // workbench, which is constructed from them, and dir outlives all three.
    TempDir dir;
    CZorvDoc doc;
    COutputLog log;
    CWorkbench workbench{doc, log};
    fs::path spamImage, normalImage;

    // With `train` false the setup stops once the sample set is loaded, which leaves a bench
    // without a trained learner. The checks are EXPECT because gtest's ASSERT macros return from
    // the function and cannot be used in a constructor; a failed step is therefore reported while
    // the setup goes on.
    explicit TrainedBench(bool train = true) {
        // A fixed seed, so that the images, and the scores learnt from them, do not vary through
        // the random input.
        std::mt19937 random(7);
        const fs::path samples = dir.path / "samples";
        fs::create_directories(samples);
        for (int i = 0; i < 24; ++i) {
            // Even numbers are spam, odd ones normal: 12 of each, from 1s0.jpg and zzz_n1.jpg up
            // to 1s22.jpg and zzz_n23.jpg.
            const bool spam = i % 2 == 0;
            const fs::path path = samples / ((spam ? "1s" : "zzz_n") + std::to_string(i) + ".jpg");
            cv::imwrite(path.string(), MakeSampleImage(spam, random));
        }
        // Both images belong to the set the learner is trained on; the tests need one clear case
        // of each class, not a measure of accuracy on new images.
        spamImage = samples / "1s0.jpg";
        normalImage = samples / "zzz_n1.jpg";
        std::string error;
        fs::create_directories(dir.path / "work");
        EXPECT_TRUE(workbench.SetWorkFolder((dir.path / "work").string(), error)) << error;
        workbench.ChooseSampleFolder(samples.string(), "*.jpg");
        EXPECT_TRUE(workbench.LoadSampleSet());
        if (!train) return;
        EXPECT_TRUE(workbench.CreateTrainingSet());
        EXPECT_TRUE(workbench.ExtractTrainFeature());
        EXPECT_TRUE(workbench.TrainClassifier());
    }

    // Joins the log into one text for failure messages, where it shows which step went wrong.
    std::string Log() const {
        std::string text;
        for (const auto& line : log.GetLines()) text += line + "\n";
        return text;
    }

    // What classify-mail writes for the message, and whether it ran.
    std::string Classify(const std::string& message, bool* ok = nullptr) {
        // A failed run is a test failure even when `ok` is passed, so a test that expects failure
        // calls ClassifyMail directly.
        const fs::path in = dir.path / "message.eml";
        // Binary mode keeps CRLF and LF as given. The stream is a temporary, closed at the end of
        // this statement, so the file is complete before ClassifyMail opens it.
        std::ofstream(in, std::ios::binary) << message;
        std::FILE* out = std::tmpfile();
        workbench.SetMailOutput(out);
        std::string error;
        const bool ran = workbench.ClassifyMail(in.string(), error);
        if (ok != nullptr) *ok = ran;
        EXPECT_TRUE(ran) << error;
        // The same stream was just written to; C requires a repositioning call before it can be
        // read, and reading has to start at the first byte.
        std::rewind(out);
        std::string written;
        char chunk[4096];
        // Appending by count rather than as a C string keeps zero bytes in the output.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
            written.append(chunk, n);
        std::fclose(out);
        // The workbench must not be left with the stream that was just closed.
        workbench.SetMailOutput(stdout);
        return written;
    }

    // The folder classifier's word on one image file: the score and decision the header must
    // carry.
    std::pair<double, bool> FolderVerdict(const fs::path& image) {
        // The image gets a folder of its own, named after its stem (one-1s0 for 1s0.jpg), so the
        // summary holds exactly one score. Overwriting the copy lets the same image be asked about
        // twice.
        const fs::path folder = dir.path / ("one-" + image.stem().string());
        fs::create_directories(folder);
        fs::copy_file(image, folder / image.filename(), fs::copy_options::overwrite_existing);
        std::string error;
        EXPECT_TRUE(workbench.ClassifyFolder(folder.string(), error)) << error << Log();
        const auto& scores = workbench.GetLastFolderSummary().scores;
        EXPECT_EQ(scores.size(), 1u);
        // An image without a score yields -1e9, which cannot pass for a real one in the
        // comparisons that follow.
        return {scores.at(0).score.value_or(-1e9), scores.at(0).bSpam};
    }
};

// The message with the header lines put at its top, as classify-mail must write it: the score
// line only for a verdict that names a score.
std::string WithHeader(const std::string& message, const std::string& value, const char* ending,
                       const std::string& score = {}) {
    // Both header lines take the same ending, and the message follows untouched. With the value
    // "no (no images)" and no score, just one line is added.
    const std::string scoreLine =
        score.empty() ? "" : "X-Zorvane-Image-Spam-Score: " + score + ending;
    return kHeader + value + ending + scoreLine + message;
}

// The score a verdict names ("yes (score 0.8123, ..."), empty when it names none.
std::string ScoreOf(const std::string& verdict) {
    const std::string mark = "(score ";
    const std::size_t at = verdict.find(mark);
    if (at == std::string::npos) return {};
    const std::size_t from = at + mark.size();
    // In "yes (score 0.8123, 1 of 2" the text runs from behind the mark to the next comma:
    // "0.8123".
    return verdict.substr(from, verdict.find(',', from) - from);
}

}  // namespace

// Runs eight messages with LF and again with CRLF line ends. The output must equal the input with
// the header in front, so a change to any body byte, line end or boundary fails the test.
TEST(ClassifyMail, AddsOneHeaderLineAndChangesNothingElse) {
    TrainedBench b;
    const Bytes spam = ReadBytes(b.spamImage), normal = ReadBytes(b.normalImage);
    const auto [spamScore, spamDecision] = b.FolderVerdict(b.spamImage);
    const auto [normalScore, normalDecision] = b.FolderVerdict(b.normalImage);
    // The verdict texts below take it for granted that the two images fall on opposite sides;
    // without that, their mismatches would say nothing about mail handling.
    ASSERT_TRUE(spamDecision);
    ASSERT_FALSE(normalDecision);
    Bytes truncated = spam;
    // The first 200 bytes still identify the data as a JPEG, so the part counts as an image that
    // failed, not as no image.
    truncated.resize(200);
    // A message is spam as soon as one image is, and it carries the highest score among its judged
    // images, hence the maximum of the two.
    const std::string yes = zv::StrPrintf("yes (score %.4f, 1 of 2 images spam, learner trees)",
                                          std::max(spamScore, normalScore));
    const std::string no =
        zv::StrPrintf("no (score %.4f, 0 of 1 images spam, learner trees)", normalScore);
    struct Case {
        const char* name;
        std::string message;
        std::string verdict;
    } cases[] = {
        {"spam",
         Message("s", Multipart("b", {TextPart("buy"), ImagePart(normal, "image/jpeg"),
                                      ImagePart(spam, "image/jpeg")})),
         yes},
        {"normal", Message("n", Multipart("b", {TextPart("hi"), ImagePart(normal, "image/jpeg")})),
         no},
        {"no image", Message("t", TextPart("only words")), "no (no images)"},
        {"an image no loader reads", Message("v", Part("image/svg+xml", "7bit", "<svg/>\n")),
         "no (no images)"},
        {"damaged image", Message("d", ImagePart(truncated, "image/jpeg")),
         "error (part 1: a jpg image that cannot be read: cannot decode image)"},
        {"garbage", "\x01\x02\x03 garbage\n\x7F", "error (the message cannot be parsed)"},
        {"no header", "\nonly a body\n", "error (the message has no header)"},
        {"empty", "", "error (the message cannot be parsed)"},
    };
    for (const Case& c : cases) {
        for (const bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (crlf ? ", CRLF" : ", LF"));
            const std::string message = crlf ? ToCrlf(c.message) : c.message;
            // A message without a line break gets the header ended as mail most often is.
            const bool crlfEnded = crlf && !message.empty();
            const double top = c.verdict == yes ? std::max(spamScore, normalScore) : normalScore;
            // Only the two verdicts that name a score get the second header line; "no (no images)"
            // differs from `no` and so leaves it out.
            const std::string score =
                c.verdict == yes || c.verdict == no ? zv::StrPrintf("%.4f", top) : "";
            const std::string expected =
                WithHeader(message, c.verdict, crlfEnded ? "\r\n" : "\n", score);
            const std::string written = b.Classify(message);
            EXPECT_EQ(written, expected);
        }
    }
    // An mbox envelope line stays first.
    const std::string enveloped =
        "From a@example.invalid Thu Jan  1 00:00:00 2026\n" + Message("t", TextPart("x"));
    // Spelled out by hand because WithHeader would put the header above the envelope line.
    EXPECT_EQ(b.Classify(enveloped), "From a@example.invalid Thu Jan  1 00:00:00 2026\n" +
                                         std::string(kHeader) + "no (no images)\n" +
                                         Message("t", TextPart("x")));
}

// A missing learner is no failed run: Classify expects success, and the mail comes through whole
// with the reason in its header.
TEST(ClassifyMail, PassesTheMessageWithAnErrorWhenNothingIsTrained) {
    TrainedBench b(false);
    const std::string message = Message("x", TextPart("x"));
    EXPECT_EQ(b.Classify(message), WithHeader(message, "error (no trained learner)", "\n"));
}

// Unlike the message errors above, which go into the header, an unreadable path makes ClassifyMail
// return false. Both a missing file and a folder given as the message count as unreadable.
TEST(ClassifyMail, FailsOnlyWhenTheInputCannotBeRead) {
    TrainedBench b(false);
    std::string error;
    EXPECT_FALSE(b.workbench.ClassifyMail((b.dir.path / "missing.eml").string(), error));
    EXPECT_NE(error.find("cannot read the message"), std::string::npos) << error;
    EXPECT_FALSE(b.workbench.ClassifyMail(b.dir.path.string(), error));
}

namespace {

// `levels` multiparts inside each other around `leaf`.
std::string Nested(int levels, const std::string& leaf) {
    std::string text = leaf;
    // Wraps from the inside out, so the innermost boundary has the highest number: two levels give
    // n1 around n2 around the leaf. The numbers keep one level's boundary from being the same as
    // another's.
    for (int i = levels; i > 0; --i) text = Multipart("n" + std::to_string(i), {text});
    return text;
}

// A part whose bytes begin as an image of `extension` but cannot be read.
Bytes Broken(const std::string& extension) {
    // A GIF signature with a 1 x 1 screen size and nothing after it: enough to be recognised, too
    // little to decode.
    if (extension == ".gif") return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    Bytes bytes = Encode(Picture(4), extension);
    // Keeps the leading signature, by which the type is told, but not a complete picture.
    bytes.resize(143);
    return bytes;
}

}  // namespace

// Spam beside a part that cannot be judged is still found; only a message of which no image
// could be judged is an error. What was not judged is named.
TEST(ClassifyMail, AnyImageJudgedSpamMakesTheMessageSpamWhateverElseFailed) {
    TrainedBench b;
    const Bytes spam = ReadBytes(b.spamImage), normal = ReadBytes(b.normalImage);
    const double spamScore = b.FolderVerdict(b.spamImage).first;
    const double normalScore = b.FolderVerdict(b.normalImage).first;
    const std::string gif = "a gif image that cannot be read: cannot decode image";
    const std::string png = "a png image that cannot be read: cannot decode image";
    Bytes oversize = Encode(Picture(5), ".png");
    // The added bytes alone equal the 1 MB part limit set below, so with the picture in front the
    // part is over it.
    oversize.resize(oversize.size() + (1u << 20));
    std::vector<std::string> emptyParts(1000, "");
    const std::string partsCut = "the message has more than 1000 parts: the rest is not read";
    const auto yes = [&](const std::string& notJudged) {
        // The counts cover judged images only: a spam image beside a broken one reads "1 of 1
        // images spam, 1 not judged", not "1 of 2".
        return zv::StrPrintf("yes (score %.4f, 1 of 1 images spam, 1 not judged: ", spamScore) +
               notJudged + ", learner trees)";
    };
    // The same 1001 parts in two orders. With the image first it is judged before the limit of
    // 1000 is reached; with the image last it is never read, and the message ends as an error
    // although it holds spam.
    std::vector<std::string> spamThenFlood = {ImagePart(spam, "image/jpeg")};
    spamThenFlood.insert(spamThenFlood.end(), emptyParts.begin(), emptyParts.end());
    std::vector<std::string> floodThenSpam = emptyParts;
    floodThenSpam.push_back(ImagePart(spam, "image/jpeg"));
    struct Case {
        const char* name;
        std::string message;
        std::string verdict;
    } cases[] = {
        {"spam and a 10-byte gif",
         Message("a", Multipart("b", {TextPart("x"), ImagePart(spam, "image/jpeg"),
                                      ImagePart(Broken(".gif"), "image/gif")})),
         yes("part 3: " + gif)},
        {"spam and a broken png",
         Message("a", Multipart("b", {ImagePart(Broken(".png")), ImagePart(spam, "image/jpeg")})),
         yes("part 1: " + png)},
        {"spam and a part over the part limit",
         Message("a", Multipart("b", {ImagePart(spam, "image/jpeg"), ImagePart(oversize)})),
         yes("part 2: larger than 1 MB decoded: not read")},
        {"spam, then 1000 empty parts", Message("a", Multipart("b", spamThenFlood)), yes(partsCut)},
        {"spam, then a part 33 levels deep",
         Message("a", Multipart("b", {ImagePart(spam, "image/jpeg"), Nested(33, TextPart("x"))})),
         yes("parts nested more than 32 levels deep: the rest is not read")},
        {"1000 empty parts, then spam", Message("a", Multipart("b", floodThenSpam)),
         "error (" + partsCut + ")"},
        {"only broken parts",
         Message("a", Multipart("b", {ImagePart(Broken(".gif"), "image/gif"),
                                      ImagePart(Broken(".png"))})),
         "error (part 1: " + gif + "; 1 more not judged)"},
        {"normal and a broken part",
         Message("a", Multipart("b", {ImagePart(normal, "image/jpeg"),
                                      ImagePart(Broken(".gif"), "image/gif")})),
         zv::StrPrintf("no (score %.4f, 0 of 1 images spam, 1 not judged: part 2: ", normalScore) +
             gif + ", learner trees)"},
        {"only normal", Message("a", Multipart("b", {ImagePart(normal, "image/jpeg")})),
         zv::StrPrintf("no (score %.4f, 0 of 1 images spam, learner trees)", normalScore)},
    };
    zv::MailLimits limits;
    // Only the part size is set. The expected texts for 1000 parts and 32 levels rest on the
    // default values of the other limits.
    limits.nMaxPartBytes = 1u << 20;
    b.workbench.SetMailLimits(limits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The score line is derived from the expected verdict, so the error cases, which name no
        // score, expect a single header line.
        EXPECT_EQ(b.Classify(c.message),
                  WithHeader(c.message, c.verdict, "\n", ScoreOf(c.verdict)));
    }
}

TEST(ClassifyMail, ImagesPastThePixelBudgetOrTheDeadlineAreNotJudged) {
    TrainedBench b;
    const Bytes spam = ReadBytes(b.spamImage), normal = ReadBytes(b.normalImage);
    const double spamScore = b.FolderVerdict(b.spamImage).first;
    const std::string message = Message(
        "a", Multipart("b", {ImagePart(spam, "image/jpeg"), ImagePart(normal, "image/jpeg")}));
    zv::MailLimits limits;
    // 64 * 48 + 10 = 3082 pixels, the 0.003082 megapixels in the verdict. The first image uses
    // 3072 of them, which leaves the second the "limit of 10 pixels". Images of equal size are
    // taken in message order, so part 1 is the one judged.
    limits.nMaxMessagePixels = 64 * 48 + 10;  // one sample image and a little
    b.workbench.SetMailLimits(limits);
    EXPECT_EQ(b.Classify(message),
              WithHeader(message,
                         zv::StrPrintf("yes (score %.4f, 1 of 1 images spam, 1 not judged: part "
                                       "2: a jpg image past the message's budget of 0.003082 "
                                       "megapixels: image of 64 x 48 pixels is above the limit "
                                       "of 10 pixels, learner trees)",
                                       spamScore),
                         "\n", zv::StrPrintf("%.4f", spamScore)));
    // The smallest images come first, whatever their place: a large one put before the spam
    // does not spend the budget.
    const std::string largeFirst =
        Message("a", Multipart("b", {ImagePart(Encode(Picture(6, 200, 150), ".png")),
                                     ImagePart(spam, "image/jpeg")}));
    // The reported limit of 10 proves the order: had the 200 x 150 image been tried first, it
    // would have been refused against the full 3082. Parts are still numbered by their place in
    // the message.
    EXPECT_EQ(b.Classify(largeFirst),
              WithHeader(largeFirst,
                         zv::StrPrintf("yes (score %.4f, 1 of 1 images spam, 1 not judged: part "
                                       "1: a png image past the message's budget of 0.003082 "
                                       "megapixels: image of 200 x 150 pixels is above the "
                                       "limit of 10 pixels, learner trees)",
                                       spamScore),
                         "\n", zv::StrPrintf("%.4f", spamScore)));
    // Clears the pixel budget, so that the deadline alone keeps the images from being judged.
    limits = {};
    limits.deadline = std::chrono::milliseconds(0);
    b.workbench.SetMailLimits(limits);
    // With no time at all not even the first image is reached, so the result is an error and not
    // "no": unjudged images must not pass as normal ones.
    EXPECT_EQ(b.Classify(message),
              WithHeader(message,
                         "error (part 1: a jpg image not reached within the message's 0.0 s; 1 "
                         "more not judged)",
                         "\n"));
}

// Deliveries that arrive together run at once: reading a filter takes the work folder shared.
TEST(ClassifyMail, RunsWithAFilterShareTheWorkFolder) {
    TrainedBench trained;
    const std::string filter = (trained.dir.path / "filter.zvf").string();
    std::string error;
    // The filter file carries the trained learner to benches that have had no training of their
    // own.
    ASSERT_TRUE(trained.workbench.ExportFilter(filter, error)) << error;
    const fs::path work = trained.dir.path / "mailwork";
    fs::create_directories(work);
    CZorvDoc docs[2];
    COutputLog logs[2];
    CWorkbench first(docs[0], logs[0]), second(docs[1], logs[1]);
    // Both benches take the folder before either classifies, so the second call succeeds only if
    // the two can hold it together. The last argument, true, asks for this shared use.
    for (CWorkbench* bench : {&first, &second}) {
        ASSERT_TRUE(bench->SetWorkFolder(work.string(), error, true)) << error;
        ASSERT_TRUE(bench->LoadFilter(filter, error)) << error;
    }
    // A run that writes the folder's files still waits for them.
    CZorvDoc doc;
    COutputLog log;
    CWorkbench writer(doc, log);
    // Here the argument is left out while first and second still hold the folder, and the call is
    // refused.
    EXPECT_FALSE(writer.SetWorkFolder(work.string(), error));
    const Bytes spam = ReadBytes(trained.spamImage);
    const std::string message = Message("a", ImagePart(spam, "image/jpeg"));
    const fs::path in = trained.dir.path / "shared.eml";
    std::ofstream(in, std::ios::binary) << message;
    for (CWorkbench* bench : {&first, &second}) {
        std::FILE* out = std::tmpfile();
        bench->SetMailOutput(out);
        EXPECT_TRUE(bench->ClassifyMail(in.string(), error)) << error;
        std::rewind(out);
        // At most 63 bytes are read into the zeroed buffer, so it stays terminated, and the 27
        // characters of the expected start fit.
        char head[64] = {};
        EXPECT_GT(std::fread(head, 1, sizeof head - 1, out), 0u);
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix. The score is left open; what counts is that each bench reaches a spam verdict
        // from the loaded filter.
        EXPECT_EQ(std::string(head).rfind(std::string(kHeader) + "yes (", 0), 0u) << head;
        std::fclose(out);
        bench->SetMailOutput(stdout);
    }
}
