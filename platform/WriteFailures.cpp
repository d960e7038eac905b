#include "WriteFailures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace zv {
namespace {

std::mutex g_mutex;
std::vector<WriteFailure> g_failures;

}  // namespace

void ReportWriteFailure(const std::string& file, const std::string& reason) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const bool known = std::any_of(g_failures.begin(), g_failures.end(),
                                   [&](const WriteFailure& f) { return f.file == file; });
    if (!known) g_failures.push_back({file, reason});
}

void ReportWriteFailureErrno(const std::string& file) {
    const int error = errno;
    ReportWriteFailure(file, error != 0 ? std::strerror(error) : "write error");
}

std::vector<WriteFailure> TakeWriteFailures() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<WriteFailure> taken;
    taken.swap(g_failures);
    return taken;
}

std::FILE* OpenTextFile(const std::string& name, const char* mode) {
    std::FILE* file = std::fopen(name.c_str(), mode);
    if (file == nullptr) ReportWriteFailureErrno(name);
    return file;
}

bool CloseTextFile(std::FILE* file, const std::string& name) {
    if (file == nullptr) return false;
    // Buffered writes fail at the latest here, with errno telling why.
    errno = 0;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    if (!ok) ReportWriteFailureErrno(name);
    return ok;
}

}  // namespace zv
