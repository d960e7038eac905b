#include "LogFile.h"

#include <cstdio>
#include <ctime>

#include "platform/TimeStamp.h"
#include "platform/WriteFailures.h"

namespace zv {
namespace {

void WriteLine(const char* mode, const std::string& text, CWriteFailures* failures) {
    std::FILE* file = OpenTextFile(kLogFileName, mode, failures);
    if (file == nullptr) return;
    std::fprintf(file, "%s\n", text.c_str());
    CloseTextFile(file, kLogFileName, failures);
}

}  // namespace

void AppendToLogFile(const std::string& text, CWriteFailures* failures) {
    WriteLine("a", text, failures);
}

void RestartLogFile(CWriteFailures* failures) {
    WriteLine("w", FormatTimeStamp(std::time(nullptr)), failures);
}

}  // namespace zv
