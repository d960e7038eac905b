#include "SignalCleanup.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "platform/ScratchFolder.h"

namespace {

// The signals a user or a service manager ends a run with.
constexpr int kEndSignals[] = {SIGINT, SIGTERM};

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

[[noreturn]] void CleanUpAndEnd(sigset_t signals) {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    zv::EndScratchFolders();
    // Ended by the signal itself, so that whoever started the run sees why it ended.
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void InstallSignalCleanup() {
    sigset_t signals;
    sigemptyset(&signals);
    bool any = false;
    for (const int signal : kEndSignals) {
        if (IsIgnored(signal)) continue;
        sigaddset(&signals, signal);
        any = true;
    }
    if (!any) return;
    // Every thread started from here on inherits the mask: only the waiting thread takes them.
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(CleanUpAndEnd, signals).detach();
}
