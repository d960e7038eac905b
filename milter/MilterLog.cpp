/*
 * Writes a prefixed line to standard error under one process-wide lock, flushing each.
 */
#include "MilterLog.h"

#include <cstdio>
#include <mutex>

void MilterLog(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "zorvane-milter: %s\n", line.c_str());
    std::fflush(stderr);
}
