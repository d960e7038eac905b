/*
 * Keeps a run's queue of failed file writes, and opens and closes text files so that their
 * failures land in it. OpenTextFile and CloseTextFile go through ReportErrno to Report, which
 * stores under the same mutex that Take holds while it empties the queue. errno carries the reason
 * from the failing call to ReportErrno.
 */
#include "WriteFailures.h"

#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zv {

void CWriteFailures::Report(const std::string& file, const std::string& reason) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Later failures of a file already queued are dropped, so its first reason stays; after Take
    // the file can be recorded anew.
    const bool known = std::any_of(m_failures.begin(), m_failures.end(),
                                   [&](const WriteFailure& f) { return f.file == file; });
    if (!known) m_failures.push_back({file, reason});
}

void CWriteFailures::ReportErrno(const std::string& file) {
    const int error = errno;
    Report(file, error != 0 ? std::strerror(error) : "write error");
}

std::vector<WriteFailure> CWriteFailures::Take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<WriteFailure> taken;
    taken.swap(m_failures);
    return taken;
}

namespace {

// Files are written in the work folder; the log names them without it, as the user knows them.
std::string ShownName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

std::FILE* OpenTextFile(const std::string& path, const char* mode, CWriteFailures* failures) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr && failures != nullptr) failures->ReportErrno(ShownName(path));
    return file;
}

bool CloseTextFile(std::FILE* file, const std::string& path, CWriteFailures* failures) {
    if (file == nullptr) return false;
    // Buffered writes fail at the latest here, with errno telling why.
    errno = 0;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    // fclose may change errno, so the reason of a failed flush is kept here and put back before
    // ReportErrno reads it. An error flag left by an earlier write can come with errno 0, which is
    // reported as "write error".
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    if (!ok && failures != nullptr) failures->ReportErrno(ShownName(path));
    return ok;
}

}  // namespace zv
