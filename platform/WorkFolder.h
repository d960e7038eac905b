#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ScratchFolder.h"
#include "platform/WorkFolderLock.h"

namespace zv {

// The folder a run writes its files in (log, feature, error-set and model files, histogram
// dumps, the OCR cache, scores, scratch folders), by absolute path, and the run's lock on it.
// Every writer asks it for paths; the process's current directory plays no part.
class CWorkFolder {
  public:
    // Starts at the folder the program was started in, unlocked: where a run writes before it
    // chooses a folder.
    CWorkFolder();
    // Starts at `folder`, unlocked.
    explicit CWorkFolder(const std::filesystem::path& folder);
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    // Makes `folder` the work folder and locks it, giving up the lock held before; false with
    // the reason in `error`, and nothing changed, when it cannot be locked (another run holds
    // it). Scratch folders that an earlier run of the folder left behind are removed. With
    // `bShared`, the lock is shared with other runs that only read (CWorkFolderLock), and
    // nothing is removed.
    bool Set(const std::string& folder, std::string& error, bool bShared = false);

    const std::filesystem::path& Path() const { return m_path; }
    // The path of a file of the work folder.
    std::string File(std::string_view name) const;
    // Whether `path` is the work folder itself.
    bool IsFolder(const std::filesystem::path& path) const;
    // Whether a name in the work folder is one the run itself writes there: the lock file,
    // scratch folders, the log, feature, error-set, score and model files, histogram dumps.
    static bool IsRunFile(std::string_view name);

    // A new scratch folder inside the work folder; null with the reason when none can be made.
    std::unique_ptr<CScratchFolder> MakeScratch(std::string& error) const;

  private:
    std::filesystem::path m_path;
    CWorkFolderLock m_lock;
};

// The folder the program was started in, read once: the one place the process's current
// directory counts, since nothing of the program changes it.
const std::filesystem::path& StartFolder();

// The path of `name` in `folder`; without a folder, the name as it is.
std::string WorkFile(const CWorkFolder* folder, std::string_view name);

}  // namespace zv
