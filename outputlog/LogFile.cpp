/*
 * Writes the log one line at a time, opening and closing the file around each, so no handle stays
 * open between calls.
 */
#include "LogFile.h"

#include <cstdio>
#include <ctime>

#include "platform/TimeStamp.h"
#include "platform/WriteFailures.h"

namespace zv {
namespace {

void WriteLine(const std::string& path, const char* mode, const std::string& text,
               CWriteFailures* failures) {
    std::FILE* file = OpenTextFile(path, mode, failures);
    if (file == nullptr) return;
    // The text is an argument, not the format, so percent signs in it are written as they are.
    std::fprintf(file, "%s\n", text.c_str());
    CloseTextFile(file, path, failures);
}

}  // namespace

void AppendToLogFile(const std::string& path, const std::string& text, CWriteFailures* failures) {
    WriteLine(path, "a", text, failures);
}

void RestartLogFile(const std::string& path, CWriteFailures* failures) {
    WriteLine(path, "w", FormatTimeStamp(std::time(nullptr)), failures);
}

}  // namespace zv
