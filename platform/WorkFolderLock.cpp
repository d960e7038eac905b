#include "WorkFolderLock.h"
#include "LockWait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace zv {
namespace {

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::path path = std::filesystem::absolute(folder.empty() ? "." : folder, ignored);
    std::string text = path.lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The process id the holder wrote; 0 when it cannot be read (it may be writing it just now).
long ReadHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// The id is a courtesy for a refused run; the lock holds without it.
void WriteHolder(int fd) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
}

// Whether the descriptor still is the file at `path`: a holder that ends removes the file, so
// a lock taken on the removed file locks nothing.
bool IsStillThere(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Whether the name is there at all, a dangling symbolic link included.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

int OpenLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Another user's lock file, or one on a read-only mount: a lock taken through a read-only
    // descriptor holds all the same.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

std::atomic<long long> g_lockWaitMs{0};

int LockNow(int fd, bool bShared) {
    int result;
    while ((result = ::flock(fd, (bShared ? LOCK_SH : LOCK_EX) | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return result == 0 ? 0 : errno;
}

}  // namespace

void SetWorkFolderLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs = wait.count();
}

std::chrono::milliseconds WorkFolderLockWait() {
    return std::chrono::milliseconds(g_lockWaitMs.load());
}

CWorkFolderLock::~CWorkFolderLock() {
    Release();
}

void CWorkFolderLock::Release() {
    if (m_fd < 0) return;
    // Removed while still locked, so that no other run can lock the name's old file meanwhile;
    // a shared holder leaves it to the others that may still hold it.
    if (!m_bShared) ::unlink((m_strFolder + "/" + kFileName).c_str());
    ::close(m_fd);
    m_fd = -1;
    m_strFolder.clear();
}

bool CWorkFolderLock::Acquire(const std::string& folder, std::string& error, bool bShared) {
    return Acquire(folder, WorkFolderLockWait(), error, bShared);
}

bool CWorkFolderLock::Acquire(const std::string& folder, std::chrono::milliseconds wait,
                              std::string& error, bool bShared) {
    const std::string absolute = AbsoluteFolder(folder);
    if (m_fd >= 0 && absolute == m_strFolder) {
        if (bShared == m_bShared) return true;
        Release();
    }
    const std::string lockPath = absolute + "/" + kFileName;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = OpenLockFile(lockPath);
        if (fd < 0) {
            const int reason = errno;
            // A folder that nobody may write to, or that is not there, holds no run's files to
            // disturb; the run goes on and meets the reason where it writes or reads. A lock file
            // that is there but cannot be opened may be another run's: no run goes on unlocked.
            if (!Exists(lockPath) && (reason == EACCES || reason == EROFS || reason == EPERM ||
                                      reason == ENOENT || reason == ENOTDIR))
                return true;
            error = "cannot lock the work folder " + absolute + ": cannot open its lock file " +
                    lockPath + ": " +
                    (reason == ELOOP ? std::string("it is a symbolic link")
                                     : std::string(std::strerror(reason)));
            return false;
        }
        if (const int reason = LockNow(fd, bShared); reason != 0) {
            const long holder = reason == EWOULDBLOCK ? ReadHolder(fd) : 0;
            ::close(fd);
            if (reason == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                attempt = 0;
                continue;
            }
            if (reason != EWOULDBLOCK) {
                error = "cannot lock the work folder " + absolute + ": " + std::strerror(reason);
                return false;
            }
            error = "The work folder " + absolute + " is in use by another Zorvane run" +
                    (holder > 0 ? " (process " + std::to_string(holder) + ")." : ".");
            return false;
        }
        if (!IsStillThere(fd, lockPath)) {
            ::close(fd);  // its holder removed it as it ended; lock the file there now
            continue;
        }
        if (!bShared) WriteHolder(fd);
        Release();
        m_fd = fd;
        m_bShared = bShared;
        m_strFolder = absolute;
        return true;
    }
    error = "cannot lock the work folder " + absolute + ": its lock file keeps changing";
    return false;
}

}  // namespace zv
