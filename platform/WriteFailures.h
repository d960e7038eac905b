#pragma once
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace zv {

// Text files written along the way (feature files, the error set, histogram dumps, the log
// file) cannot report to the log themselves; they record their failures in the queue of the
// run that writes them, and the command that ran reports each file's first failure once.
struct WriteFailure {
    std::string file;
    std::string reason;
};

// One run's queue of write failures. Writers on several threads may record at once.
class CWriteFailures {
  public:
    void Report(const std::string& file, const std::string& reason);
    // Records the failure with the reason that errno holds now.
    void ReportErrno(const std::string& file);
    // The failures recorded since the last call, one per file (its first), in order.
    std::vector<WriteFailure> Take();

  private:
    std::mutex m_mutex;
    std::vector<WriteFailure> m_failures;
};

// Opens a text file as fopen does; a failure is recorded in `failures` (when given) under the
// file's name without folder, with its reason.
std::FILE* OpenTextFile(const std::string& path, const char* mode, CWriteFailures* failures);
// Flushes and closes a file from OpenTextFile; false, and the failure recorded, when any write
// or the close failed. A null file is ignored.
bool CloseTextFile(std::FILE* file, const std::string& path, CWriteFailures* failures);

}  // namespace zv
