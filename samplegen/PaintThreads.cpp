#include "PaintThreads.h"

#include <QThread>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ParallelJobs.h"

void PaintInParallel(int count, const std::function<void(int index)>& body) {
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next.store(count);  // no new items once one has failed
            }
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 1; w < zv::WorkerCount(count, 0); ++w) {
        threads.emplace_back(QThread::create(run));
        threads.back()->start();
    }
    run();
    for (const auto& thread : threads) thread->wait();
    if (failure) std::rethrow_exception(failure);
}
