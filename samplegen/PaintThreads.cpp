#include "PaintThreads.h"

#include <QSemaphore>
#include <QThread>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ParallelJobs.h"

// Qt keeps its font engines, glyph caches and FreeType faces per thread, and a face carries
// the state of the last text drawn with it. An image painted on a thread that painted others
// before would depend on which ones, an order that changes from run to run; so each image gets
// a thread of its own, which starts with empty caches.
void PaintInParallel(int count, const std::function<void(int index)>& body) {
    std::exception_ptr failure;
    std::mutex failureMutex;
    QSemaphore free(zv::WorkerCount(count, 0));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        free.acquire();
        {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (failure) {
                free.release();
                break;  // no new items once one has failed
            }
        }
        threads.emplace_back(QThread::create([&, i] {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
            free.release();
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads) thread->wait();
    if (failure) std::rethrow_exception(failure);
}
