#pragma once
#include <string>

namespace zv {

// Opens `path` read-only when it is a regular file, without waiting on a FIFO or a device:
// the descriptor (close-on-exec), or -1 with the reason in `error`. With `followLinks` false a
// symbolic link is refused too.
int OpenRegularFile(const std::string& path, bool followLinks, std::string& error);

// Reads a whole regular file, as OpenRegularFile opens it; false with the reason.
bool ReadRegularFile(const std::string& path, bool followLinks, std::string& bytes,
                     std::string& error);

}  // namespace zv
