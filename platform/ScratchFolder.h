#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace zv {

// A folder of its own for files made on the side (node files of trees trained in folds), made
// inside a given folder and removed with everything in it when the object ends. Live scratch
// folders are known process-wide, so that a signal that ends the run can remove them too.
class CScratchFolder {
  public:
    // Names of scratch folders begin with this.
    static constexpr const char* kNamePrefix = ".zorvane-scratch-";

    // Null, with the reason in `error`, when no folder can be made in `parent`.
    static std::unique_ptr<CScratchFolder> Make(const std::filesystem::path& parent,
                                                std::string& error);
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_strPath; }

  private:
    explicit CScratchFolder(std::string path);
    std::string m_strPath;
};

// Removes every scratch folder still alive; for the end of a run that skips the destructors
// (a signal). Safe to call from any thread.
void RemoveLiveScratchFolders();
// The same for a run that a signal ends, and no scratch folder is made from then on.
void EndScratchFolders();

// Removes scratch folders that a run of `parent` left behind when it ended without cleaning
// up (a crash, SIGKILL). Only the holder of the folder's lock may call it.
void RemoveStaleScratchFolders(const std::filesystem::path& parent);

}  // namespace zv
