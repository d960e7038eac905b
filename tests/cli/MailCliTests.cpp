// The mail modes of the command line, run as a mail filter runs them: in a process of its own,
// the message on standard input, the verdict on standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/SampleImages.h"
#include "tests/TempDir.h"
#include "tests/mail/MailText.h"

namespace fs = std::filesystem;
using namespace mailtext;

namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line in `dir`, its standard error kept aside.
CliRun RunShell(const fs::path& dir, const std::string& script) {
    const fs::path errFile = dir / "stderr.txt";
    const std::string command =
        "cd '" + dir.string() + "' && { " + script + "; } 2>'" + errFile.string() + "'";
    CliRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.out.append(buffer.data(), n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

CliRun RunCli(const fs::path& dir, const std::string& args) {
    return RunShell(dir, "'" ZORVANE_CLI "' " + args);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A small labelled folder to train on, with one spam image kept aside for the messages.
Bytes MakeTrainingFolder(const fs::path& folder) {
    std::mt19937 random(11);
    fs::create_directories(folder);
    for (int i = 0; i < 24; ++i) {
        const bool spam = i % 2 == 0;
        cv::imwrite((folder / ((spam ? "1s" : "zzz_n") + std::to_string(i) + ".jpg")).string(),
                    MakeSampleImage(spam, random));
    }
    return Encode(MakeSampleImage(true, random), ".jpg");
}

const char* const kTrain = "samples split extract train";

}  // namespace

TEST(MailCommandLine, ClassifyMailFromStandardInputAddsOnlyTheHeader) {
    TempDir dir;
    const Bytes image = MakeTrainingFolder(dir.path / "samples");
    const std::string message =
        ToCrlf(Message("s", Multipart("b", {TextPart("offer"), ImagePart(image, "image/jpeg")})));
    WriteFile(dir.path / "in.eml", message);

    const CliRun r = RunCli(dir.path, std::string(kTrain) + " classify-mail=- <in.eml");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string prefix = "X-Zorvane-Image-Spam: ";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out.substr(0, 200);
    const std::size_t end = r.out.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    const std::string verdict = r.out.substr(prefix.size(), end - prefix.size());
    // The score line beside it names the verdict's score.
    const std::size_t scoreEnd = r.out.find("\r\n", end + 2);
    ASSERT_NE(scoreEnd, std::string::npos);
    const std::size_t scoreAt = verdict.find("score ") + 6;
    const std::string score = verdict.substr(scoreAt, verdict.find(',') - scoreAt);
    EXPECT_EQ(r.out.substr(end + 2, scoreEnd - end - 2), "X-Zorvane-Image-Spam-Score: " + score);
    EXPECT_EQ(r.out.substr(scoreEnd + 2), message) << "the message passes byte for byte";
    EXPECT_TRUE(verdict.rfind("yes (score ", 0) == 0 || verdict.rfind("no (score ", 0) == 0)
        << verdict;
    EXPECT_NE(verdict.find(" of 1 images spam, learner trees)"), std::string::npos) << verdict;
    // The log went to standard error, ending with the verdict.
    EXPECT_NE(r.err.find("Training Set:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Classify Mail: " + verdict), std::string::npos) << r.err;

    const CliRun garbage = RunCli(dir.path, std::string(kTrain) + " classify-mail=- </dev/null");
    EXPECT_EQ(garbage.status, 0);
    EXPECT_EQ(garbage.out, "X-Zorvane-Image-Spam: error (the message cannot be parsed)\n");
    EXPECT_NE(garbage.err.find("error (the message cannot be parsed)"), std::string::npos);

    const CliRun missing = RunCli(dir.path, std::string(kTrain) + " classify-mail=nowhere.eml");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("cannot read the message"), std::string::npos) << missing.err;
    if (fs::exists("/dev/full")) {
        const CliRun full =
            RunCli(dir.path, std::string(kTrain) + " classify-mail=in.eml >/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find("cannot write the message"), std::string::npos) << full.err;
    }
}

// What keeps a run from judging a message (no filter, the work folder busy) holds it back no
// longer than another delivery's run takes, and never loses it.
TEST(MailCommandLine, AMessagePassesWhateverKeepsTheRunFromJudgingIt) {
    TempDir dir;
    const Bytes image = MakeTrainingFolder(dir.path / "samples");
    const std::string message = Message("s", Multipart("b", {ImagePart(image, "image/jpeg")}));
    WriteFile(dir.path / "in.eml", message);

    const CliRun noFilter = RunCli(dir.path, "--filter nowhere.zvf classify-mail=- <in.eml");
    EXPECT_EQ(noFilter.status, 0) << noFilter.err;
    const std::string first = noFilter.out.substr(0, noFilter.out.find('\n') + 1);
    EXPECT_EQ(first.rfind("X-Zorvane-Image-Spam: error (", 0), 0u) << first;
    EXPECT_NE(first.find("nowhere.zvf"), std::string::npos) << first;
    EXPECT_EQ(noFilter.out.substr(first.size()), message);

    // Another run holds the sample folder for a second: this one waits, then judges.
    const CliRun busy = RunShell(
        dir.path, "flock samples/.zorvane.lock sleep 1 & sleep 0.3; '" ZORVANE_CLI "' " +
                      std::string(kTrain) + " classify-mail=in.eml; status=$?; wait; exit $status");
    EXPECT_EQ(busy.status, 0) << busy.err;
    EXPECT_EQ(busy.out.find("X-Zorvane-Image-Spam: error"), std::string::npos) << busy.out;
    EXPECT_NE(busy.out.find(" of 1 images spam, learner trees)\n"), std::string::npos)
        << busy.out.substr(0, 200) << busy.err;
}

TEST(MailCommandLine, ImportMailFillsAFolderAndChecksItsArguments) {
    TempDir dir;
    const Bytes png = Encode(Picture(3), ".png");
    WriteFile(dir.path / "spam.mbox",
              Mbox({Message("a", ImagePart(png)), Message("b", TextPart("no image"))}));
    const std::pair<const char*, const char*> bad[] = {
        {"import-mail out spam.mbox", "--label needs spam or normal"},
        {"import-mail --label ham out spam.mbox", "--label needs spam or normal"},
        {"import-mail --label spam --category 7 out spam.mbox", "--category needs a digit"},
        {"import-mail --label normal --category 2 out spam.mbox", "--category is for spam"},
        {"import-mail --label spam out", "needs a FOLDER and at least one MAILBOX"},
        {"import-mail --label spam --frobnicate out spam.mbox", "unknown option --frobnicate"},
    };
    for (const auto& [args, message] : bad) {
        const CliRun r = RunCli(dir.path, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find(message), std::string::npos) << args << ": " << r.err;
    }
    const CliRun r = RunCli(dir.path, "import-mail --label spam --category 2 out spam.mbox");
    EXPECT_EQ(r.status, 0) << r.err;
    // The text body is no skipped image.
    EXPECT_NE(r.out.find("Read 2 messages from 1 mailboxes: 1 images written, 0 duplicates, 0 "
                         "parts skipped, 0 messages could not be parsed\n"
                         "  1 other parts, no images: text/plain\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(dir.path / "out" / "out.zvn"));
    const std::string sources = ReadFile(dir.path / "out" / "mail-sources.csv");
    EXPECT_EQ(sources.find("file,message_id,mailbox,part\n2mail_"), 0u) << sources;
    // The folder then opens as a sample set with its image listed.
    const CliRun open = RunCli(dir.path, "out/out.zvn");
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.out.find("Spam images:     1"), std::string::npos) << open.out;

    const CliRun unreadable = RunCli(dir.path, "import-mail --label normal out missing.mbox");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.out.find("Cannot read the mailbox"), std::string::npos) << unreadable.out;
}

// A deliverer may start the filter with a standard descriptor closed: the message must neither
// go into a file the run opens nor be read from one.
TEST(MailCommandLine, ClosedStandardDescriptorsNeverCarryTheMessage) {
    TempDir dir;
    const std::string message = "Subject: s\n\nhello\n";
    WriteFile(dir.path / "in.eml", message);
    const std::string passed = "X-Zorvane-Image-Spam: error (";
    struct Case {
        const char* redirection;
        int status;
        const char* reason;  // on standard error, or "" when the message passes
    } cases[] = {
        {">&-", 1, "standard output is closed"},
        {"<&- ", 1, "standard input is closed"},
        {"2>&-", 0, ""},
    };
    for (const Case& c : cases) {
        const bool bStdin = std::string(c.redirection).find('<') != std::string::npos;
        const std::string source = bStdin ? "classify-mail=- " : "classify-mail=in.eml ";
        const CliRun r = RunCli(dir.path, "--filter nowhere.zvf " + source + c.redirection);
        EXPECT_EQ(r.status, c.status) << c.redirection << ": " << r.err;
        if (*c.reason != '\0') {
            EXPECT_EQ(r.out, "") << c.redirection;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.redirection << ": " << r.err;
        } else {
            EXPECT_EQ(r.out.rfind(passed, 0), 0u) << r.out;
            EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), message);
        }
    }
}

// A reader that goes away makes the write fail with its reason and status 1, as any other
// failed write does, rather than ending the run without a word.
TEST(MailCommandLine, AClosedPipeIsAFailedWrite) {
    TempDir dir;
    WriteFile(dir.path / "big.eml", "Subject: s\n\n" + std::string(1 << 20, 'a') + "\n");
    const CliRun r = RunShell(dir.path, "{ '" ZORVANE_CLI
                                        "' --filter nowhere.zvf classify-mail=big.eml; echo $? "
                                        ">status.txt; } | head -c 1 >/dev/null");
    EXPECT_EQ(ReadFile(dir.path / "status.txt"), "1\n") << r.err;
    EXPECT_NE(r.err.find("cannot write the message: Broken pipe"), std::string::npos) << r.err;
}

TEST(MailCommandLine, OneMessagePerRunAndOnlyARegularFile) {
    TempDir dir;
    WriteFile(dir.path / "in.eml", "Subject: s\n\nhello\n");
    const CliRun twice =
        RunCli(dir.path, "--filter nowhere.zvf classify-mail=- classify-mail=- <in.eml");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.out, "");
    EXPECT_NE(twice.err.find("classify-mail can be given once"), std::string::npos) << twice.err;

    // A FIFO nobody writes would hold the run for ever.
    const CliRun fifo = RunShell(dir.path, "mkfifo pipe && timeout 20 '" ZORVANE_CLI
                                           "' --filter nowhere.zvf classify-mail=pipe");
    EXPECT_EQ(fifo.status, 1) << fifo.err;
    EXPECT_EQ(fifo.out, "");
    EXPECT_NE(fifo.err.find("not a regular file"), std::string::npos) << fifo.err;
}

// Once the message is written with its verdict, a log that cannot be written is on standard
// error only: status 1 would make a deliverer drop the filtered message for the original.
TEST(MailCommandLine, AFailureAfterTheMessageLeavesTheStatusAlone) {
    TempDir dir;
    const Bytes image = MakeTrainingFolder(dir.path / "samples");
    const std::string message = Message("s", Multipart("b", {ImagePart(image, "image/jpeg")}));
    WriteFile(dir.path / "in.eml", message);
    const CliRun exported = RunCli(dir.path, std::string(kTrain) + " export-filter=f.zvf");
    ASSERT_EQ(exported.status, 0) << exported.err;
    fs::create_directories(dir.path / "work" / "ZVNLog.txt");

    const CliRun r = RunCli(dir.path, "--workdir work --filter f.zvf classify-mail=in.eml");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot write ZVNLog.txt"), std::string::npos) << r.err;
    const std::size_t first = r.out.find('\n');
    const std::size_t second = r.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(0, first).find(" of 1 images spam, learner trees)"), std::string::npos)
        << r.out.substr(0, first);
    EXPECT_EQ(r.out.substr(first + 1, second - first).rfind("X-Zorvane-Image-Spam-Score: ", 0), 0u)
        << r.out.substr(0, second);
    EXPECT_EQ(r.out.substr(second + 1), message);
}

// A Maildir file that cannot be read, or a sources file that is a link to elsewhere, gives
// status 1 with its reason; nothing is written through the link.
TEST(MailCommandLine, ImportMailFailsOnFilesItMustNotReadOrWrite) {
    TempDir dir;
    WriteFile(dir.path / "m.eml", Message("a", ImagePart(Encode(Picture(3), ".png"))));
    fs::create_directories(dir.path / "md" / "new");
    ASSERT_EQ(::mkfifo((dir.path / "md" / "new" / "1.fifo").c_str(), 0600), 0);
    const CliRun maildir = RunCli(dir.path, "import-mail --label spam out md m.eml");
    EXPECT_EQ(maildir.status, 1) << maildir.err;
    EXPECT_NE(maildir.out.find("md, new/1.fifo: cannot be read: not a regular file\n"),
              std::string::npos) << maildir.out;
    EXPECT_NE(maildir.out.find("1 images written"), std::string::npos) << maildir.out;

    fs::create_directories(dir.path / "linked");
    fs::create_symlink(dir.path / "elsewhere.csv", dir.path / "linked" / "mail-sources.csv");
    const CliRun linked = RunCli(dir.path, "import-mail --label spam linked m.eml");
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("mail-sources.csv: it is a symbolic link"), std::string::npos)
        << linked.err;
    EXPECT_FALSE(fs::exists(dir.path / "elsewhere.csv"));
}

// Deliveries that arrive together are judged together: with a filter, classify-mail shares the
// work folder with other such runs instead of waiting for them.
TEST(MailCommandLine, RunsWithAFilterDoNotWaitForEachOther) {
    TempDir dir;
    const Bytes image = MakeTrainingFolder(dir.path / "samples");
    const CliRun exported =
        RunCli(dir.path, std::string(kTrain) + " export-filter=" + (dir.path / "f.zvf").string());
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string message = Message("s", Multipart("b", {ImagePart(image, "image/jpeg")}));
    WriteFile(dir.path / "in.eml", message);
    fs::create_directories(dir.path / "work");
    const std::string run = "'" ZORVANE_CLI "' --workdir work --filter f.zvf classify-mail=in.eml";
    // Another delivery holds the folder for 20 seconds meanwhile.
    const auto start = std::chrono::steady_clock::now();
    const CliRun both =
        RunShell(dir.path,
                 "flock -s -o work/.zorvane.lock sleep 20 >/dev/null 2>&1 & holder=$!; "
                 "sleep 0.3; " +
                     run + " >out1.eml & a=$!; " + run +
                     " >out2.eml & b=$!; "
                     "wait $a; sa=$?; wait $b; sb=$?; kill $holder; echo $sa $sb");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(both.out, "0 0\n") << both.err;
    for (const char* name : {"out1.eml", "out2.eml"}) {
        const std::string out = ReadFile(dir.path / name);
        const std::string header = out.substr(0, out.find('\n') + 1);
        EXPECT_EQ(header.rfind("X-Zorvane-Image-Spam: ", 0), 0u) << header;
        EXPECT_NE(header.find(" of 1 images spam, learner trees)"), std::string::npos) << header;
        const std::string rest = out.substr(header.size());
        EXPECT_EQ(rest.rfind("X-Zorvane-Image-Spam-Score: ", 0), 0u) << rest;
        EXPECT_EQ(rest.substr(rest.find('\n') + 1), message);
    }
}
