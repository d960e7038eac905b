#include "ParallelJobs.h"

#include <algorithm>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zv {

int ResolveJobCount(int jobs) {
    if (jobs > 0) return jobs;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int WorkerCount(int count, int jobs) {
    return std::max(1, std::min(count, ResolveJobCount(jobs)));
}

void ParallelFor(int count, int jobs, const std::function<void(int index, int worker)>& body) {
    if (count <= 0) return;
    const int workers = WorkerCount(count, jobs);
    if (workers == 1) {
        for (int i = 0; i < count; ++i) body(i, 0);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&](int worker) {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                body(i, worker);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next.store(count);  // no new items once one has failed
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers - 1));
    // Under a low process limit not every thread can be started: the work is shared by those
    // that could be, down to this thread alone.
    try {
        for (int w = 1; w < workers; ++w) threads.emplace_back(run, w);
    } catch (...) {
        // std::system_error as a rule; the threads started must be joined whatever it was
    }
    run(0);
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

bool CJobSlots::TryAcquire() {
    int free = m_nFree.load();
    while (free > 0)
        if (m_nFree.compare_exchange_weak(free, free - 1)) return true;
    return false;
}

void RunPair(CJobSlots* jobSlots, const std::function<void()>& first,
             const std::function<void()>& second) {
    if (jobSlots == nullptr || !jobSlots->TryAcquire()) {
        first();
        second();
        return;
    }
    // The slot goes back however the other thread ends.
    struct SlotReturn {
        CJobSlots* jobSlots;
        ~SlotReturn() { jobSlots->Release(); }
    } slotReturn{jobSlots};
    std::future<void> other;
    try {
        other = std::async(std::launch::async, first);
    } catch (const std::system_error&) {
        // No thread to be had: both halves run here.
        first();
        second();
        return;
    }
    std::exception_ptr failure;
    try {
        second();
    } catch (...) {
        failure = std::current_exception();
    }
    other.wait();
    if (failure) std::rethrow_exception(failure);
    other.get();
}

}  // namespace zv
