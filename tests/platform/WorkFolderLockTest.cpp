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
