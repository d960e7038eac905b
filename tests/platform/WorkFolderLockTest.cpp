#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/WorkFolderLock.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A lock file left by a run that was killed is no lock: the next run takes the folder.
TEST(WorkFolderLock, OneHolderAtATimeAndAStaleFileIsTakenOver) {
    TempDir dir;
    const fs::path file = dir.path / zv::CWorkFolderLock::kFileName;
    std::ofstream(file) << "99999\n";
    std::string error;
    zv::CWorkFolderLock first;
    ASSERT_TRUE(first.Acquire(dir.path.string(), error)) << error;
    EXPECT_EQ(ReadFile(file), std::to_string(getpid()) + "\n");
    EXPECT_TRUE(first.Acquire(dir.path.string() + "/", error)) << "held already";

    zv::CWorkFolderLock second;
    EXPECT_FALSE(second.Acquire(dir.path.string(), error));
    EXPECT_EQ(error, "The work folder " + dir.path.string() +
                         " is in use by another Zorvane run (process " + std::to_string(getpid()) +
                         ").");
    first.Release();
    EXPECT_FALSE(fs::exists(file)) << "given back";
    EXPECT_TRUE(second.Acquire(dir.path.string(), error)) << error;
    // Moving on to another folder gives the first one back.
    fs::create_directory(dir.path / "other");
    EXPECT_TRUE(second.Acquire((dir.path / "other").string(), error)) << error;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(second.GetFolder(), (dir.path / "other").string());
}

// A lock file that is there but cannot be opened may be another run's: the run is refused, and
// the reason names the lock file.
TEST(WorkFolderLock, ALockFileThatCannotBeOpenedRefusesTheRunAndIsNamed) {
    TempDir dir;
    const fs::path file = dir.path / zv::CWorkFolderLock::kFileName;
    fs::create_symlink(dir.path / "elsewhere", file);
    zv::CWorkFolderLock lock;
    std::string error;
    EXPECT_FALSE(lock.Acquire(dir.path.string(), error));
    EXPECT_EQ(error, "cannot lock the work folder " + dir.path.string() +
                         ": cannot open its lock file " + file.string() +
                         ": it is a symbolic link");
    EXPECT_FALSE(fs::exists(dir.path / "elsewhere")) << "the link's target is never made";
}

// Runs that only read share the folder; a run that writes waits for all of them, and they for it.
TEST(WorkFolderLock, SharedHoldersRunTogetherButNotBesideAnExclusiveOne) {
    TempDir dir;
    const std::string folder = dir.path.string();
    std::string error;
    zv::CWorkFolderLock readers[3], writer;
    for (auto& reader : readers) EXPECT_TRUE(reader.Acquire(folder, error, true)) << error;
    EXPECT_FALSE(writer.Acquire(folder, error));
    EXPECT_EQ(error, "The work folder " + folder + " is in use by another Zorvane run.");
    readers[0].Release();
    readers[1].Release();
    EXPECT_FALSE(writer.Acquire(folder, error)) << "one reader is left";
    readers[2].Release();
    ASSERT_TRUE(writer.Acquire(folder, error)) << error;
    EXPECT_FALSE(readers[0].Acquire(folder, error, true));
    writer.Release();
    EXPECT_TRUE(readers[0].Acquire(folder, error, true)) << error;
}
