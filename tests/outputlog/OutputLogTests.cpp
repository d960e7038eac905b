/*
 * Checks a log with two sides: a pane holding a limited number of recent lines, and a file that
 * receives each line as it is added. Lines go in through AddLogLine, whose optional flag replaces
 * the last pane line instead of adding one. The file tests read the file back from a temporary
 * folder, and the last one makes writing fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "outputlog/LogFile.h"
#include "outputlog/OutputLog.h"
#include "platform/WorkFolder.h"
#include "platform/WriteFailures.h"
#include "tests/TempDir.h"

namespace {

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Shown(const COutputLog& log) {
    return {log.GetLines().begin(), log.GetLines().end()};
}

// A log that writes its file in a fresh folder.
struct LogInFolder {
    LogInFolder() { log.SetWorkFolder(&work); }
    std::string File() const { return work.File(zv::kLogFileName); }

    // The order matters: `work` is built from dir.path and the log is given a pointer to `work`,
    // so the log is declared last and destroyed first.
    TempDir dir;
    zv::CWorkFolder work{dir.path};
    COutputLog log;
};

}  // namespace

TEST(OutputLog, KeepsTheLastCapacityMinusOneLines) {
    for (const int capacity : {2, 3, 33}) {
        COutputLog log;
        log.SetCapacity(capacity);
        for (int n = 1; n <= 50; ++n) {
            log.AddLogLine("line " + std::to_string(n));
            const int kept = std::min(n, capacity - 1);
            ASSERT_EQ(static_cast<int>(log.GetLines().size()), kept);
            EXPECT_EQ(log.GetLines().front(), "line " + std::to_string(n - kept + 1));
            EXPECT_EQ(log.GetLines().back(), "line " + std::to_string(n));
        }
    }
}

TEST(OutputLog, SmallCapacitiesNeverLoseTheNewestLine) {
    COutputLog unbounded;
    COutputLog one;
    // The rule of capacity minus one would leave nothing here; the newest line stays all the same.
    // The log without a set capacity drops none of its five lines.
    one.SetCapacity(1);
    for (int n = 0; n < 5; ++n) {
        unbounded.AddLogLine("x");
        one.AddLogLine("y" + std::to_string(n));
    }
    EXPECT_EQ(unbounded.GetLines().size(), 5u);
    EXPECT_EQ(Shown(one), (std::vector<std::string>{"y4"}));
}

TEST(OutputLog, ReplaceLastChangesThePaneButTheFileKeepsEveryLine) {
    LogInFolder f;
    COutputLog& log = f.log;
    log.SetCapacity(10);
    std::vector<std::pair<std::string, bool>> seen;
    log.AddObserver(
        [&](const std::string& text, bool newLine) { seen.emplace_back(text, newLine); });
    log.AddLogLine("Open folder: /x/");
    log.AddLogLine("Image     1 opened");
    log.AddLogLine("Image     2 opened", false);
    log.AddLogLine("Image     3 opened", false);
    EXPECT_EQ(Shown(log), (std::vector<std::string>{"Open folder: /x/", "Image     3 opened"}));
    EXPECT_EQ(FileLines(f.File()),
              (std::vector<std::string>{"Open folder: /x/", "Image     1 opened",
                                        "Image     2 opened", "Image     3 opened"}));
    // Observers hear of replacing lines too, with newLine false.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[3].second);
}

TEST(LogFile, RestartTruncatesToATimeStampHeader) {
    LogInFolder f;
    f.log.AddLogLine("from an earlier run");
    f.log.RestartFile();
    f.log.AddLogLine("after the open");
    const auto lines = FileLines(f.File());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(": "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "after the open");
}

TEST(LogFile, AFailedWriteIsRecordedInTheQueueGiven) {
    LogInFolder f;
    // Opening /dev/full works but writing to it gives ENOSPC. The link has to exist before the
    // first line, or the log would create a regular file.
    std::filesystem::create_symlink("/dev/full", f.File());
    zv::CWriteFailures failures;
    COutputLog& log = f.log;
    log.AddLogLine("unrecorded");
    log.SetWriteFailures(&failures);
    log.AddLogLine("recorded");
    // The first line failed before a queue was set, so one entry is expected, not two.
    const auto taken = failures.Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].file, zv::kLogFileName);
    EXPECT_EQ(taken[0].reason, "No space left on device");
}
