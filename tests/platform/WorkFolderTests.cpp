/*
 * Checks how a run claims its work folder, names files in it and cleans up its scratch folders.
 * Setting a folder takes its lock and sweeps away scratch folders left behind, while constructing
 * the object takes no lock. Scratch folders belong to the object that made them, and a separate
 * call removes the live ones early. Each test works in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/WorkFolder.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Looks at direct entries and does not descend; each comparison adds 0 or 1 to the count.
int ScratchFolders(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().starts_with(zv::CScratchFolder::kNamePrefix);
    return count;
}

}  // namespace

// Files are named by absolute path in the folder set last, whatever the process's current
// directory; a folder another holder has is refused and nothing changes.
TEST(WorkFolder, NamesFilesInTheFolderItHoldsAndRefusesAHeldOne) {
    TempDir dir;
    fs::create_directories(dir.path / "a");
    fs::create_directories(dir.path / "b");
    zv::CWorkFolder work(dir.path / "a");
    EXPECT_EQ(work.File("ZVNLog.txt"), (dir.path / "a" / "ZVNLog.txt").string());
    EXPECT_FALSE(fs::exists(dir.path / "a" / zv::CWorkFolderLock::kFileName)) << "not locked";

    std::string error;
    // Joining an empty last part leaves a trailing slash, which Path() must drop for the
    // comparison below to hold.
    ASSERT_TRUE(work.Set((dir.path / "b" / "").string(), error)) << error;
    EXPECT_EQ(work.Path(), dir.path / "b");
    EXPECT_TRUE(work.IsFolder(dir.path / "b" / "."));
    EXPECT_TRUE(fs::exists(dir.path / "b" / zv::CWorkFolderLock::kFileName));

    zv::CWorkFolder other(dir.path / "a");
    // Both objects live in one process, so the refusal shows that the lock belongs to the object
    // holding it, not to the process as a whole.
    EXPECT_FALSE(other.Set((dir.path / "b").string(), error));
    EXPECT_NE(error.find("is in use by another Zorvane run"), std::string::npos) << error;
    EXPECT_EQ(other.Path(), dir.path / "a") << "a refused folder changes nothing";
}

// Scratch folders live inside the work folder and go with their owner; those of a run that
// ended without removing them go when the folder is taken again.
TEST(WorkFolder, ScratchFoldersAreInsideAndDoNotOutliveTheirRun) {
    TempDir dir;
    fs::create_directories(dir.path / ".zorvane-scratch-left");
    // The leftover folder holds a file, so the sweep has to delete contents as well and not just
    // empty folders.
    std::ofstream(dir.path / ".zorvane-scratch-left" / "job0_Color_BoostNode1.xml") << "x";
    zv::CWorkFolder work(dir.path);
    std::string error;
    ASSERT_TRUE(work.Set(dir.path.string(), error)) << error;
    EXPECT_EQ(ScratchFolders(dir.path), 0) << "left by an earlier run";
    {
        const auto scratch = work.MakeScratch(error);
        ASSERT_TRUE(scratch) << error;
        EXPECT_EQ(fs::path(scratch->Path()).parent_path(), dir.path);
        std::ofstream(fs::path(scratch->Path()) / "file") << "x";
        // The sweep must tell abandoned folders from those in use; deleting this one would take
        // the files of a running job.
        zv::RemoveStaleScratchFolders(dir.path);
        EXPECT_TRUE(fs::exists(scratch->Path())) << "a live one is no stale one";
    }
    // The inner block has ended, so the owner's destructor has removed the folder together with
    // the file in it.
    EXPECT_EQ(ScratchFolders(dir.path), 0);

    const auto live = work.MakeScratch(error);
    ASSERT_TRUE(live);
    zv::RemoveLiveScratchFolders();  // what a signal does
    // The owner still exists at this point, so its destructor later runs with the folder already
    // gone.
    EXPECT_FALSE(fs::exists(live->Path()));
}

TEST(WorkFolder, NoScratchFolderWhereNoneCanBeMadeAndTheReasonSaysWhere) {
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    for (const fs::path& parent : {dir.path / "missing", dir.path / "file", fs::path()}) {
        // A fresh string for each parent keeps the reason of an earlier round from satisfying the
        // checks.
        std::string error;
        EXPECT_FALSE(zv::CScratchFolder::Make(parent, error)) << parent;
        EXPECT_NE(error.find("cannot make a scratch folder"), std::string::npos) << error;
        // An empty search text is found in any string, so the check would prove nothing for the
        // empty parent.
        if (!parent.empty()) {
            EXPECT_NE(error.find(parent.string()), std::string::npos) << error;
        }
    }
}

TEST(WorkFolder, KnowsTheFilesARunWritesInIt) {
    // The false cases are near misses: a known name inside a longer one, a known prefix with an
    // image extension, and a text file with an unknown name. None of these may be taken for a
    // run's own file.
    const struct {
        const char* name;
        bool bRunFile;
    } cases[] = {
        {".zorvane.lock", true},         {".zorvane-scratch-Ab12Cd", true},
        {"ZVNLog.txt", true},            {"ErrorSet.txt", true},
        {"FolderScores.csv", true},      {"TrainFeature_C.txt", true},
        {"TestFeature_G.txt", true},     {"Color Histogram_HistDebug.txt", true},
        {"Gradient_BoostNode12.xml", true}, {"OcrCache", true},
        {"1spam.jpg", false},            {"zzz_ZVNLog.txt.jpg", false},
        {"TrainFeature_C.jpg", false},   {"notes.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(zv::CWorkFolder::IsRunFile(c.name), c.bRunFile) << c.name;
}
