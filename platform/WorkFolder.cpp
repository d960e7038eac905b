/*
 * Turns file names into paths inside one work folder and holds the run's lock on that folder. The
 * constructors only choose a path; Set normalizes a folder, locks it and then switches to it. The
 * other members build on the path chosen last, and relative folders are resolved against
 * StartFolder.
 */
#include "WorkFolder.h"

#include <array>
#include <system_error>

#include "platform/DirectorySearch.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

fs::path Normal(const fs::path& folder) {
    fs::path path = folder.is_absolute() ? folder : StartFolder() / folder;
    path = path.lexically_normal();
    // A trailing slash leaves an empty last name: "/data/run/" becomes "/data/run", so that Set
    // can compare the path as text with the lock's folder. The root keeps its slash.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

}  // namespace

const fs::path& StartFolder() {
    // Read at the first call and kept from then on; "/" stands in when the current directory
    // cannot be read.
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path current = fs::current_path(ec);
        return ec ? fs::path("/") : current;
    }();
    return folder;
}

CWorkFolder::CWorkFolder() : m_path(StartFolder()) {}

CWorkFolder::CWorkFolder(const fs::path& folder) : m_path(Normal(folder)) {}

bool CWorkFolder::Set(const std::string& folder, std::string& error, bool bShared) {
    const fs::path path = Normal(folder);
    // The lock comes before the change of path, so a refusal leaves m_path as it was.
    if (!m_lock.Acquire(path.string(), error, bShared)) return false;
    m_path = path;
    // A folder nobody may write to is not locked: whatever is there may be another run's. So
    // are the scratch folders of a folder held shared.
    if (!bShared && m_lock.GetFolder() == m_path.string()) RemoveStaleScratchFolders(m_path);
    return true;
}

std::string CWorkFolder::File(std::string_view name) const {
    // An absolute name replaces the folder: "/data/run" joined with "/tmp/a" gives "/tmp/a".
    return (m_path / name).string();
}

bool CWorkFolder::IsFolder(const fs::path& path) const {
    std::error_code ec;
    // Compares the folders on disk, not their spelling, so a symbolic link to the work folder
    // counts; an error gives false.
    return fs::equivalent(path, m_path, ec);
}

bool CWorkFolder::IsRunFile(std::string_view name) {
    static constexpr std::array<const char*, 4> kExactNames = {
        CWorkFolderLock::kFileName, "ZVNLog.txt", "ErrorSet.txt", "FolderScores.csv"};
    for (const char* exact : kExactNames)
        if (name == exact) return true;
    // The first pattern repeats CScratchFolder::kNamePrefix by hand, so the two must change
    // together.
    static constexpr std::array<const char*, 6> kPatterns = {
        ".zorvane-scratch-*", "TrainFeature_?.txt", "TestFeature_?.txt",
        "*_HistDebug.txt",    "*_BoostNode*.xml",   "OcrCache"};
    for (const char* pattern : kPatterns)
        if (MatchesPattern(name, pattern)) return true;
    return false;
}

std::unique_ptr<CScratchFolder> CWorkFolder::MakeScratch(std::string& error) const {
    return CScratchFolder::Make(m_path, error);
}

std::string WorkFile(const CWorkFolder* folder, std::string_view name) {
    return folder != nullptr ? folder->File(name) : std::string(name);
}

}  // namespace zv
