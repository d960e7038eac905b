/*
 * Trains a small filter on generated pictures, exports it, and checks that one CMailJudge shared
 * by several threads gives the same verdict text as classify-mail. The expected texts come first,
 * one message at a time, from the workbench that did the training. The judge then works from the
 * exported file, so the comparison also covers writing the filter and reading it back. The whole
 * path runs once for each of two learners, with the same pictures and messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "commands/FilterLearner.h"
#include "commands/MailJudge.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"
#include "tests/SampleImages.h"
#include "tests/TempDir.h"
#include "tests/mail/MailText.h"

namespace fs = std::filesystem;
using namespace mailtext;

namespace {

// What classify-mail writes as its verdict line's value for the message.
std::string ClassifyMailVerdict(CWorkbench& workbench, const fs::path& file) {
    std::FILE* out = std::tmpfile();
    workbench.SetMailOutput(out);
    std::string error;
    EXPECT_TRUE(workbench.ClassifyMail(file.string(), error)) << error;
    // Goes back to the start to read what was just written. Only the first line is needed, as the
    // verdict line is expected at the top.
    std::rewind(out);
    char line[1024] = {};
    EXPECT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    // The workbench is used again for the next message, so it must not keep the stream closed
    // above.
    workbench.SetMailOutput(stdout);
    std::string value(line);
    value.erase(0, std::string("X-Zorvane-Image-Spam: ").size());
    // Drops the line break, LF or CRLF. If nothing else is left, npos + 1 wraps to 0 and the value
    // becomes empty.
    value.erase(value.find_last_not_of("\r\n") + 1);
    return value;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// The milter judges many messages at once with one filter: each thread must get the verdict
// and score that classify-mail gives on the same message.
TEST(MailJudge, ThreadsJudgingAtOnceGiveTheVerdictOfClassifyMail) {
    TempDir dir;
    // A fixed seed, so every run trains on the same pictures.
    std::mt19937 random(5);
    const fs::path samples = dir.path / "samples";
    fs::create_directories(samples);
    // Twelve pictures of each kind: even numbers are spam and named like 1s0.jpg, odd ones are
    // normal and named like zzz_n1.jpg, so that the label can be told from the name.
    for (int i = 0; i < 24; ++i) {
        const bool spam = i % 2 == 0;
        cv::imwrite((samples / ((spam ? "1s" : "zzz_n") + std::to_string(i) + ".jpg")).string(),
                    MakeSampleImage(spam, random));
    }
    // Four kinds of outcome: a spam picture from the training set, a normal and a spam picture
    // together, no picture at all, and a part that starts like a PNG but cannot be decoded.
    std::vector<std::string> messages = {
        Message("a", Multipart("b", {TextPart("buy"), ImagePart(ReadFile(samples / "1s0.jpg"),
                                                                "image/jpeg")})),
        Message("b", Multipart("b", {ImagePart(Encode(MakeSampleImage(false, random), ".png")),
                                     ImagePart(Encode(MakeSampleImage(true, random), ".jpg"),
                                               "image/jpeg")})),
        Message("c", TextPart("no picture")),
        Message("d", ImagePart({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3})),
    };
    for (const char* learner : {"trees", "svm+layout"}) {
        SCOPED_TRACE(learner);
        CZorvDoc doc;
        COutputLog log;
        CWorkbench workbench(doc, log);
        std::string error;
        const fs::path work = dir.path / (std::string("work-") + learner);
        fs::create_directories(work);
        // The steps build on each other: folder and learner are set first, then samples are
        // loaded, split into a training set, turned into features and trained, and only then can a
        // filter be exported. ASSERT stops at the first failure.
        ASSERT_TRUE(workbench.SetWorkFolder(work.string(), error)) << error;
        ASSERT_TRUE(workbench.SetLearner(learner, error)) << error;
        workbench.ChooseSampleFolder(samples.string(), "*.jpg");
        ASSERT_TRUE(workbench.LoadSampleSet());
        ASSERT_TRUE(workbench.CreateTrainingSet());
        ASSERT_TRUE(workbench.ExtractTrainFeature());
        ASSERT_TRUE(workbench.TrainClassifier());
        const fs::path filter = work / "f.zvf";
        ASSERT_TRUE(workbench.ExportFilter(filter.string(), error)) << error;

        std::vector<std::string> expected;
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const fs::path file = work / ("m" + std::to_string(m) + ".eml");
            std::ofstream(file, std::ios::binary) << messages[m];
            expected.push_back(ClassifyMailVerdict(workbench, file));
        }
        // Pins three of the outcomes, so that the comparison below cannot pass merely because both
        // sides fail alike.
        EXPECT_EQ(expected[0].rfind("yes (score ", 0), 0u) << expected[0];
        EXPECT_EQ(expected[2], "no (no images)");
        EXPECT_EQ(expected[3].rfind("error (part 1: ", 0), 0u) << expected[3];

        std::shared_ptr<const FilterTraining> training;
        auto trained = ReadFilterLearner(filter.string(), nullptr, 1, {}, training, error);
        ASSERT_TRUE(trained) << error;
        // Declared const, so the threads can only call const methods on the judge they share.
        const CMailJudge judge(*trained, zv::MailLimits{}, zv::LoaderOptions{});
        // One list for each thread, all in place before the first one starts, so no lock is needed
        // to store the verdicts.
        std::vector<std::vector<std::string>> got(4);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < got.size(); ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round)
                    for (const std::string& message : messages) {
                        const MailJudgement j = judge.Judge(message);
                        // Judge reports a failure as an empty verdict with a reason; this puts it
                        // into the form classify-mail writes, so both can be compared as text.
                        got[t].push_back(j.verdict.empty() ? "error (" + j.reason + ")" : j.verdict);
                    }
            });
        for (std::thread& thread : threads) thread.join();
        for (const auto& verdicts : got)
            for (std::size_t i = 0; i < verdicts.size(); ++i)
                EXPECT_EQ(verdicts[i], expected[i % messages.size()]);
    }
}
