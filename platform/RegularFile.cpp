/*
 * Opens a path for reading only if it is a regular file, and can read such a file whole into a
 * string. The reader goes through the opener, so both refuse the same paths. A descriptor the
 * opener returns is the caller's to close; the reader closes its own.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv {

int OpenRegularFile(const std::string& path, bool followLinks, std::string& error) {
    // Non-blocking, so that opening a FIFO returns at once; a regular file ignores the flag.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = errno == ELOOP && !followLinks ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat info {};
    // Tested on the open descriptor, not the path, so the file checked is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadRegularFile(const std::string& path, bool followLinks, std::string& bytes,
                     std::string& error) {
    const int fd = OpenRegularFile(path, followLinks, error);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Taken before close, which may change errno; bytes keeps what was read until then.
        if (n < 0) error = std::strerror(errno);
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace zv
