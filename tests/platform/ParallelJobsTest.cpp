/*
 * Runs a parallel loop and a paired-task helper on small inputs: every index must be handled once,
 * worker numbers must stay in range, and an exception must reach the caller after the remaining
 * work has ended. The checks read the shared counters once the call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/ParallelJobs.h"

TEST(ParallelJobs, CallsEveryIndexOnceOnItsWorkers) {
    for (const int jobs : {1, 3}) {
        const int count = 200;
        std::vector<std::atomic<int>> calls(count);
        std::vector<std::set<int>> indicesByWorker(zv::WorkerCount(count, jobs));
        std::vector<int> workerOf(count, -1);
        // Calls may overlap, so the hit counts are atomic; workerOf needs no lock because each
        // index writes its own element.
        zv::ParallelFor(count, jobs, [&](int index, int worker) {
            ++calls[index];
            workerOf[index] = worker;
        });
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(calls[i], 1) << i;
            EXPECT_GE(workerOf[i], 0);
            EXPECT_LT(workerOf[i], zv::WorkerCount(count, jobs));
        }
    }
    EXPECT_EQ(zv::WorkerCount(2, 8), 2) << "never more workers than items";
    EXPECT_GE(zv::ResolveJobCount(0), 1);
}

TEST(ParallelJobs, RethrowsAFailureAfterAllWorkersStopped) {
    std::atomic<int> running{0};
    EXPECT_THROW(zv::ParallelFor(50, 2,
                                 [&](int index, int) {
                                     ++running;
                                     if (index == 7) throw std::runtime_error("bad item");
                                     --running;
                                 }),
                 std::runtime_error);
    // Index 7 leaves between the increment and the decrement, so a total of exactly 1 also shows
    // that no other call was still inside.
    EXPECT_EQ(running, 1) << "only the failed call is left unfinished";

    zv::CJobSlots jobSlots(1);
    std::atomic<int> ran{0};
    EXPECT_THROW(zv::RunPair(
                     &jobSlots, [&] { throw std::runtime_error("first"); }, [&] { ++ran; }),
                 std::runtime_error);
    EXPECT_EQ(ran, 1) << "the other half still runs";
    // From a pool of one slot, one success and then one refusal show that the count is back at 1,
    // neither lost nor doubled.
    EXPECT_TRUE(jobSlots.TryAcquire()) << "the slot was given back";
    EXPECT_FALSE(jobSlots.TryAcquire());
}
