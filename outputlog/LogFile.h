#pragma once
#include <string>

namespace zv {

class CWriteFailures;

// Name of the log file in the work folder.
inline constexpr const char* kLogFileName = "ZVNLog.txt";

// Appends one line to the log file at `path`; a file that cannot be opened is skipped.
// Failures are recorded in `failures` when given.
void AppendToLogFile(const std::string& path, const std::string& text, CWriteFailures* failures);

// Truncates the log file at `path` to a time-stamp header. The run that owns the log decides
// when: once, at its first document opened.
void RestartLogFile(const std::string& path, CWriteFailures* failures);

}  // namespace zv
