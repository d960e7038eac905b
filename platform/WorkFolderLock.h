#pragma once
#include <chrono>
#include <string>

namespace zv {

// One run per work folder: an advisory lock (flock) on a lock file in the folder, held as long
// as this object holds it. The lock file keeps the holder's process id so that a refused run
// can say who holds it; the file is removed when the lock is given up. The system drops the
// lock when the process ends, however it ends (a file left then is simply locked again).
class CWorkFolderLock {
  public:
    static constexpr const char* kFileName = ".zorvane.lock";

    CWorkFolderLock() = default;
    ~CWorkFolderLock();
    CWorkFolderLock(const CWorkFolderLock&) = delete;
    CWorkFolderLock& operator=(const CWorkFolderLock&) = delete;

    // Locks `folder` (absolute, or relative to the current directory), giving up a lock held on
    // another folder; nothing to do when this folder is held already in the same way. On failure
    // returns false with the reason in `error` and keeps the lock it held. A shared lock is for
    // runs that only read the folder's files and write names of their own (a scratch folder, an
    // appended log line): any number of them hold it at once, none with an exclusive holder.
    bool Acquire(const std::string& folder, std::string& error, bool bShared = false);
    // The same, waiting up to `wait` for another run to give the folder up.
    bool Acquire(const std::string& folder, std::chrono::milliseconds wait, std::string& error,
                 bool bShared = false);
    void Release();
    // The folder held, as given to Acquire (absolute); empty when none.
    const std::string& GetFolder() const { return m_strFolder; }

  private:
    int m_fd = -1;
    bool m_bShared = false;
    std::string m_strFolder;
};

}  // namespace zv
