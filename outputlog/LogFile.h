#pragma once
#include <string>

namespace zv {

// Name of the log file; relative, so it lies in the current directory at each write.
inline constexpr const char* kLogFileName = "ZVNLog.txt";

// Appends one line to the log file; a file that cannot be opened is skipped.
void AppendToLogFile(const std::string& text);

// Truncates the log file to a time-stamp header, once per run; later calls do nothing.
void RestartLogFile();

// Whether the log file has been restarted in this run.
bool IsLogStarted();

}  // namespace zv
