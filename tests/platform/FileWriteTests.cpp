/*
 * Checks how files are replaced and written when permissions, links or a full disk get in the way.
 * Small helpers set up files with a known mode and read back contents, mode and entry count, so a
 * test can tell that a failed replace left the old file and no stray temporary. Disk errors come
 * from a substituted write function or from /dev/full.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/FileReplace.h"
#include "platform/WriteFailures.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Write(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    // Set explicitly, as the mode a new file gets depends on the umask.
    fs::permissions(path, static_cast<fs::perms>(mode));
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    // stat follows links, so a link yields its target's mode. The mask drops the file type bits; 0
    // stands for a failed call.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

int Entries(const fs::path& folder) {
    return static_cast<int>(std::distance(fs::directory_iterator(folder), {}));
}

// A disk that fills up: half of the first write goes through, then ENOSPC.
ssize_t FullDisk(int fd, const void* data, size_t size) {
    static thread_local bool full = false;
    // With 5000 bytes the first call writes 2500 and says so, and the call for the remainder
    // fails. Clearing `full` on failure lets the next file start over.
    if (!full && size > 1) {
        full = true;
        return ::write(fd, data, size / 2);
    }
    full = false;
    errno = ENOSPC;
    return -1;
}

}  // namespace

TEST(ReplaceFileContents, KeepsModeFollowsLinksAndRefusesWhatItMayNotWrite) {
    TempDir dir;
    const fs::path secret = dir.path / "secret.zvn";
    Write(secret, "old", 0600);
    std::string error;
    ASSERT_TRUE(zv::ReplaceFileContents(secret.string(), "new", error)) << error;
    EXPECT_EQ(Read(secret), "new");
    EXPECT_EQ(ModeOf(secret), 0600u);

    const fs::path target = dir.path / "target.zvn";
    const fs::path link = dir.path / "link.zvn";
    Write(target, "old", 0640);
    fs::create_symlink("target.zvn", link);  // relative, as links usually are
    ASSERT_TRUE(zv::ReplaceFileContents(link.string(), "through", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "through");
    EXPECT_EQ(ModeOf(target), 0640u);

    // Refused: the target stays as it was and nothing is left behind.
    const fs::path readOnly = dir.path / "readonly.zvn";
    // The folder is writable, so a rename over this file would succeed; the refusal has to come
    // from the file's own mode.
    Write(readOnly, "keep", 0444);
    const fs::path device = dir.path / "device.zvn";
    fs::create_symlink("/dev/null", device);
    // Counted once all files and links exist, so a temporary left by a refused call would show up
    // at the end.
    const int before = Entries(dir.path);
    EXPECT_FALSE(zv::ReplaceFileContents(readOnly.string(), "x", error));
    EXPECT_EQ(error, "Permission denied");
    EXPECT_EQ(Read(readOnly), "keep");
    EXPECT_FALSE(zv::ReplaceFileContents(device.string(), "x", error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(zv::ReplaceFileContents((dir.path / "none" / "a.zvn").string(), "x", error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(Entries(dir.path), before);
}

TEST(ReplaceFileContents, AFullDiskLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const fs::path file = dir.path / "Color_BoostNode1.xml";
    Write(file, "the old model", 0644);
    zv::SetWriteFunctionForTesting(&FullDisk);
    std::string error;
    const bool replaced = zv::ReplaceFileContents(file.string(), std::string(5000, 'x'), error);
    // Restored before the checks, so that a failing one cannot leave it set for later tests.
    zv::SetWriteFunctionForTesting(nullptr);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(Read(file), "the old model");
    EXPECT_EQ(Entries(dir.path), 1);
}

TEST(WriteFailures, ATextFileOnAFullDiskIsRecordedOncePerFile) {
    zv::CWriteFailures queue;
    for (int k = 0; k < 2; ++k) {
        std::FILE* file = zv::OpenTextFile("/dev/full", "a", &queue);
        ASSERT_NE(file, nullptr);
        // The line fits in the stdio buffer, so ENOSPC appears only when closing flushes it.
        std::fputs("a line\n", file);
        EXPECT_FALSE(zv::CloseTextFile(file, "/dev/full", &queue));
    }
    EXPECT_EQ(zv::OpenTextFile("/nonexistent-folder/x.txt", "w", &queue), nullptr);
    const auto failures = queue.Take();
    // Two failed rounds on one file leave one entry; the folder that does not exist adds the
    // second.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].file, "full") << "named as in the folder written";
    EXPECT_EQ(failures[0].reason, "No space left on device");
    EXPECT_EQ(failures[1].reason, "No such file or directory");
    EXPECT_TRUE(queue.Take().empty());
}
