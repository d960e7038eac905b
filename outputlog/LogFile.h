#pragma once
#include <string>

namespace zv {

class CWriteFailures;

// Name of the log file; relative, so it lies in the current directory at each write.
inline constexpr const char* kLogFileName = "ZVNLog.txt";

// Appends one line to the log file; a file that cannot be opened is skipped. Failures are
// recorded in `failures` when given.
void AppendToLogFile(const std::string& text, CWriteFailures* failures);

// Truncates the log file to a time-stamp header. The run that owns the log decides when: once,
// at its first document opened.
void RestartLogFile(CWriteFailures* failures);

}  // namespace zv
