#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zv {
namespace fs = std::filesystem;
namespace {

std::atomic<WriteFunction> g_writeFunction{nullptr};

std::string Reason(int error) {
    return std::strerror(error);
}

// Follows symbolic links (relative ones against their own folder) to the file they name.
bool ResolveLinks(fs::path& path, std::string& error) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = Reason(ELOOP);
    return false;
}

// The mode a newly created file gets: 0666 less the process's umask, read without changing it.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

bool WriteAll(int fd, std::string_view bytes, std::string& error) {
    const WriteFunction hook = g_writeFunction.load();
    while (!bytes.empty()) {
        const ssize_t n =
            hook ? hook(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = Reason(n < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Refuses what must not be replaced; sets the mode (and owner) that the new file should keep.
bool CheckTarget(const fs::path& target, bool followLinks, mode_t& mode, uid_t& owner,
                 gid_t& group, bool& exists, std::string& error) {
    struct stat info {};
    exists = (followLinks ? ::stat(target.c_str(), &info) : ::lstat(target.c_str(), &info)) == 0;
    if (!exists) {
        if (errno != ENOENT) {
            error = Reason(errno);
            return false;
        }
        mode = NewFileMode();
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISLNK(info.st_mode) ? "it is a symbolic link" : "not a regular file";
        return false;
    }
    // A file without any write bit is read-only for everyone, the superuser included.
    if (::access(target.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) {
        error = Reason(EACCES);
        return false;
    }
    mode = info.st_mode & 07777;
    owner = info.st_uid;
    group = info.st_gid;
    return true;
}

// The bytes in a fresh temporary file of `folder` with `mode`; its name in `temp`, or false
// with the reason and nothing left behind.
bool WriteTemporary(const fs::path& folder, std::string_view bytes, mode_t mode,
                    std::string& temp, int& fd, std::string& error) {
    // Short, so that a target name near the system's limit still leaves room for it.
    temp = (folder / ".zv-XXXXXX").string();
    fd = ::mkostemp(temp.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes, error);
    if (ok && ::fchmod(fd, mode) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (ok) return true;
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
}

bool Replace(fs::path target, bool followLinks, std::string_view bytes, std::string& error) {
    if (followLinks && !ResolveLinks(target, error)) return false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool exists = false;
    if (!CheckTarget(target, followLinks, mode, owner, group, exists, error)) return false;

    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temp;
    int fd = -1;
    if (!WriteTemporary(folder, bytes, mode, temp, fd, error)) return false;
    bool ok = true;
    // Keeping the owner only works for the superuser; anyone else already owns the file.
    if (exists && (owner != ::geteuid() || group != ::getegid()) &&
        ::fchown(fd, owner, group) != 0) {
        // best effort: the file then belongs to whoever saved it
    }
    if (::close(fd) != 0) {
        error = Reason(errno);
        ok = false;
    }
    // rename replaces the name itself: a link put there meanwhile is replaced, not followed.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

void SetWriteFunctionForTesting(WriteFunction function) {
    g_writeFunction.store(function);
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
    return Replace(path, true, bytes, error);
}

bool ReplaceRegularFile(const std::string& path, std::string_view bytes, std::string& error) {
    return Replace(path, false, bytes, error);
}

bool WriteNewFile(const std::string& path, std::string_view bytes, bool& taken,
                  std::string& error) {
    taken = false;
    const fs::path target(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temp;
    int fd = -1;
    if (!WriteTemporary(folder, bytes, NewFileMode(), temp, fd, error)) return false;
    bool ok = ::close(fd) == 0;
    if (!ok) error = Reason(errno);
    // Never over anything at the name, a symbolic link included.
    bool renamed = false;
    if (ok) {
        int reason = 0;
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            renamed = true;
        else
            reason = errno;
        // A file system without the flag: a hard link also refuses a name that is taken.
        if (reason == EINVAL || reason == ENOSYS)
            reason = ::link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
        if (reason != 0) {
            taken = reason == EEXIST;
            error = taken ? "the name is taken" : Reason(reason);
            ok = false;
        }
    }
    if (!renamed) ::unlink(temp.c_str());
    return ok;
}

}  // namespace zv
