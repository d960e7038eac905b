#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
bool CheckTarget(const fs::path& target, mode_t& mode, uid_t& owner, gid_t& group, bool& exists,
                 std::string& error) {
    struct stat info {};
    exists = ::stat(target.c_str(), &info) == 0;
    if (!exists) {
        if (errno != ENOENT) {
            error = Reason(errno);
            return false;
        }
        mode = NewFileMode();
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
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

}  // namespace

void SetWriteFunctionForTesting(WriteFunction function) {
    g_writeFunction.store(function);
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
    fs::path target(path);
    if (!ResolveLinks(target, error)) return false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool exists = false;
    if (!CheckTarget(target, mode, owner, group, exists, error)) return false;

    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Short, so that a target name near the system's limit still leaves room for it.
    std::string temp = (folder / ".zv-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes, error);
    if (ok && ::fchmod(fd, mode) != 0) {
        error = Reason(errno);
        ok = false;
    }
    // Keeping the owner only works for the superuser; anyone else already owns the file.
    if (ok && exists && (owner != ::geteuid() || group != ::getegid()) &&
        ::fchown(fd, owner, group) != 0) {
        // best effort: the file then belongs to whoever saved it
    }
    if (::close(fd) != 0 && ok) {
        error = Reason(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = Reason(errno);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace zv
