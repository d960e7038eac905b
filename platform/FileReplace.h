#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace zv {

// Replaces the file at `path` with `bytes` in one step: the bytes go to a fresh temporary file
// (mkstemp, with a short name) in the target's folder, every write and the close are checked,
// and only then is it renamed over the target. A symbolic link is followed to its target, an
// existing target keeps its permission bits, and a target that is not a regular file or that
// may not be written (no write permission, or no write bit at all) is refused. On failure the
// target is unchanged, no temporary file is left behind, and `error` holds the system's reason.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error);

// The same, but a symbolic link at `path` is refused, never followed.
bool ReplaceRegularFile(const std::string& path, std::string_view bytes, std::string& error);

// Writes a new file at `path` that nothing may hold yet: the bytes go to a fresh temporary
// file of its folder, which is then renamed to `path` only if that name is free. Nothing at
// the name is followed or replaced, a dangling symbolic link included: `taken` then says so.
bool WriteNewFile(const std::string& path, std::string_view bytes, bool& taken,
                  std::string& error);

// Test seam for the write(2) calls of ReplaceFileContents, to simulate a full disk without
// one; null restores the system call.
using WriteFunction = ssize_t (*)(int fd, const void* data, size_t size);
void SetWriteFunctionForTesting(WriteFunction function);

}  // namespace zv
