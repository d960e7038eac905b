#include <gtest/gtest.h>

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

const char* const kHeader = "X-Zorvane-Image-Spam: ";

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A workbench trained on a small folder of spam-like and normal-like images.
struct TrainedBench {
    TempDir dir;
    CZorvDoc doc;
    COutputLog log;
    CWorkbench workbench{doc, log};
    fs::path spamImage, normalImage;

    explicit TrainedBench(bool train = true) {
        std::mt19937 random(7);
        const fs::path samples = dir.path / "samples";
        fs::create_directories(samples);
        for (int i = 0; i < 24; ++i) {
            const bool spam = i % 2 == 0;
            const fs::path path =
                samples / ((spam ? "1s" : "zzz_n") + std::to_string(i) + ".jpg");
            cv::imwrite(path.string(), MakeSampleImage(spam, random));
        }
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

    std::string Log() const {
        std::string text;
        for (const auto& line : log.GetLines()) text += line + "\n";
        return text;
    }

    // What classify-mail writes for the message, and whether it ran.
    std::string Classify(const std::string& message, bool* ok = nullptr) {
        const fs::path in = dir.path / "message.eml";
        std::ofstream(in, std::ios::binary) << message;
        std::FILE* out = std::tmpfile();
        workbench.SetMailOutput(out);
        std::string error;
        const bool ran = workbench.ClassifyMail(in.string(), error);
        if (ok != nullptr) *ok = ran;
        EXPECT_TRUE(ran) << error;
        std::rewind(out);
        std::string written;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) written.append(chunk, n);
        std::fclose(out);
        workbench.SetMailOutput(stdout);
        return written;
    }

    // The folder classifier's word on one image file: the score and decision the header must
    // carry.
    std::pair<double, bool> FolderVerdict(const fs::path& image) {
        const fs::path folder = dir.path / ("one-" + image.stem().string());
        fs::create_directories(folder);
        fs::copy_file(image, folder / image.filename(), fs::copy_options::overwrite_existing);
        std::string error;
        EXPECT_TRUE(workbench.ClassifyFolder(folder.string(), error)) << error << Log();
        const auto& scores = workbench.GetLastFolderSummary().scores;
        EXPECT_EQ(scores.size(), 1u);
        return {scores.at(0).score.value_or(-1e9), scores.at(0).bSpam};
    }
};

// The message with the header lines put at its top, as classify-mail must write it: the score
// line only for a verdict that names a score.
std::string WithHeader(const std::string& message, const std::string& value, const char* ending,
                       const std::string& score = {}) {
    const std::string scoreLine =
        score.empty() ? "" : "X-Zorvane-Image-Spam-Score: " + score + ending;
    return kHeader + value + ending + scoreLine + message;
}

}  // namespace

TEST(ClassifyMail, AddsOneHeaderLineAndChangesNothingElse) {
    TrainedBench b;
    const Bytes spam = ReadBytes(b.spamImage), normal = ReadBytes(b.normalImage);
    const auto [spamScore, spamDecision] = b.FolderVerdict(b.spamImage);
    const auto [normalScore, normalDecision] = b.FolderVerdict(b.normalImage);
    ASSERT_TRUE(spamDecision);
    ASSERT_FALSE(normalDecision);
    Bytes truncated = spam;
    truncated.resize(200);
    const std::string yes = zv::StrPrintf("yes (score %.4f, 1 of 2 images spam, learner trees)",
                                          std::max(spamScore, normalScore));
    const std::string no = zv::StrPrintf("no (score %.4f, 0 of 1 images spam, learner trees)",
                                         normalScore);
    struct Case {
        const char* name;
        std::string message;
        std::string verdict;
    } cases[] = {
        {"spam", Message("s", Multipart("b", {TextPart("buy"), ImagePart(normal, "image/jpeg"),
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
            const std::string score =
                c.verdict == yes || c.verdict == no ? zv::StrPrintf("%.4f", top) : "";
            const std::string expected =
                WithHeader(message, c.verdict, crlfEnded ? "\r\n" : "\n", score);
            const std::string written = b.Classify(message);
            EXPECT_EQ(written, expected);
        }
    }
    // An mbox envelope line stays first.
    const std::string enveloped = "From a@example.invalid Thu Jan  1 00:00:00 2026\n" +
                                  Message("t", TextPart("x"));
    EXPECT_EQ(b.Classify(enveloped),
              "From a@example.invalid Thu Jan  1 00:00:00 2026\n" + std::string(kHeader) +
                  "no (no images)\n" + Message("t", TextPart("x")));
}

TEST(ClassifyMail, PassesTheMessageWithAnErrorWhenNothingIsTrained) {
    TrainedBench b(false);
    const std::string message = Message("x", TextPart("x"));
    EXPECT_EQ(b.Classify(message), WithHeader(message, "error (no trained learner)", "\n"));
}

TEST(ClassifyMail, FailsOnlyWhenTheInputCannotBeRead) {
    TrainedBench b(false);
    std::string error;
    EXPECT_FALSE(b.workbench.ClassifyMail((b.dir.path / "missing.eml").string(), error));
    EXPECT_NE(error.find("cannot read the message"), std::string::npos) << error;
    EXPECT_FALSE(b.workbench.ClassifyMail(b.dir.path.string(), error));
}
