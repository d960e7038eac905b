#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace zv {

// Text files written along the way (feature files, the error set, histogram dumps, the log
// file) cannot report to the log themselves; they record their failures here, and the command
// that ran reports each file's first failure once.
struct WriteFailure {
    std::string file;
    std::string reason;
};

void ReportWriteFailure(const std::string& file, const std::string& reason);
// Records the failure with the reason that errno holds now.
void ReportWriteFailureErrno(const std::string& file);

// The failures recorded since the last call, one per file (its first), in order.
std::vector<WriteFailure> TakeWriteFailures();

// Opens a text file as fopen does; a failure is recorded with its reason.
std::FILE* OpenTextFile(const std::string& name, const char* mode);
// Flushes and closes a file from OpenTextFile; false, and the failure recorded, when any write
// or the close failed. A null file is ignored.
bool CloseTextFile(std::FILE* file, const std::string& name);

}  // namespace zv
