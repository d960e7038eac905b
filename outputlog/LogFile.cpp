#include "LogFile.h"

#include <cstdio>
#include <ctime>

#include "platform/TimeStamp.h"
#include "platform/WriteFailures.h"

namespace zv {
namespace {

bool g_bLogStarted = false;

void WriteLine(const char* mode, const std::string& text) {
    std::FILE* file = OpenTextFile(kLogFileName, mode);
    if (file == nullptr) return;
    std::fprintf(file, "%s\n", text.c_str());
    CloseTextFile(file, kLogFileName);
}

}  // namespace

void AppendToLogFile(const std::string& text) {
    WriteLine("a", text);
}

void RestartLogFile() {
    if (g_bLogStarted) return;
    WriteLine("w", FormatTimeStamp(std::time(nullptr)));
    g_bLogStarted = true;
}

bool IsLogStarted() {
    return g_bLogStarted;
}

}  // namespace zv
