#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <opencv2/core/utils/logger.hpp>
#include <string>
#include <thread>
#include <vector>

#include "FilterStore.h"
#include "MilterLog.h"
#include "MilterOptions.h"
#include "MilterSession.h"
#include "platform/StandardDescriptors.h"

namespace {

// SIGUSR1 reads the filter again, and so does a new time stamp on its file. libmilter's own
// signal thread takes SIGHUP, SIGTERM and SIGINT, and stops the milter on each.
void WatchFilter(CFilterStore& filters, const std::atomic<bool>& stop) {
    sigset_t reload;
    sigemptyset(&reload);
    sigaddset(&reload, SIGUSR1);
    const timespec second{1, 0};
    while (!stop.load()) {
        if (::sigtimedwait(&reload, nullptr, &second) == SIGUSR1)
            filters.Reload();
        else
            filters.ReloadIfChanged();
    }
}

bool WritePidFile(const std::string& path) {
    if (path.empty()) return true;
    std::ofstream out(path, std::ios::trunc);
    out << ::getpid() << '\n';
    out.close();
    if (out) return true;
    MilterLog("cannot write the pid file " + path);
    return false;
}

// Messages in flight when the milter was told to stop finish first, within their deadline.
void WaitForMessages(const MilterContext& context, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline + std::chrono::seconds(20);
    if (context.nInFlight.load() > 0)
        MilterLog("stopping: " + std::to_string(context.nInFlight.load()) + " messages in flight");
    while (context.nInFlight.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Every message decodes and transforms images of a few MB. Returned to the system after each,
// they would be faulted in again for the next (a fifth of the time per message, measured);
// kept, they cost a steady working set per job. Connection threads share few arenas so that
// their number does not multiply it.
void KeepImageMemory(int jobs) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_ARENA_MAX, jobs + 1);
}

int Run(const MilterOptions& options) {
    KeepImageMemory(options.nJobs);
    zv::MailLimits limits;
    limits.deadline = options.deadline;
    zv::LoaderOptions loader;
    if (options.nMaxPixels > 0) loader.nMaxPixels = options.nMaxPixels;
    CFilterStore filters(options.filter, limits, loader);
    if (!filters.Reload()) return 1;

    MilterContext context(options, filters);
    smfiDesc desc = MilterDescription(context);
    std::string socket = options.socket;
    if (smfi_setconn(socket.data()) != MI_SUCCESS || smfi_register(desc) != MI_SUCCESS ||
        smfi_opensocket(true) != MI_SUCCESS) {
        MilterLog("cannot listen on " + socket);
        return 1;
    }
    if (!WritePidFile(options.pidFile)) return 1;
    std::atomic<bool> stop{false};
    std::thread watcher(WatchFilter, std::ref(filters), std::cref(stop));
    MilterLog("listening on " + socket + ", " + std::to_string(options.nJobs) +
              " messages scored at once");
    const int status = smfi_main();
    WaitForMessages(context, options.deadline);
    stop = true;
    watcher.join();
    if (!options.pidFile.empty()) ::unlink(options.pidFile.c_str());
    MilterLog("stopped");
    return status == MI_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    zv::OpenClosedStandardDescriptors();
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    std::string error;
    const auto options = ParseMilterOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "zorvane-milter: %s\n%s", error.c_str(), MilterUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(MilterUsage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("zorvane-milter %s\n", ZORVANE_VERSION);
        return 0;
    }
    // Blocked before any thread starts: only the watcher takes SIGUSR1, and only libmilter's
    // signal thread the signals that stop the milter.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGUSR1, SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int status = Run(*options);
    std::fflush(stdout);
    std::fflush(stderr);
    // Sessions that outlived the wait may still run: no destructors of statics under them.
    ::_exit(status);
}
