#pragma once
#include <atomic>
#include <functional>

namespace zv {

// The number of threads that `jobs` asks for: itself when positive, else one per core.
int ResolveJobCount(int jobs);

// How many workers ParallelFor uses for `count` items: never more than there are items.
int WorkerCount(int count, int jobs);

// Calls body(index, worker) once for every index in [0, count), on WorkerCount(count, jobs)
// threads; the calling thread is worker 0 and the others are numbered 1 upwards, so a caller
// can keep per-worker state in a vector of that size. Indices are handed out in ascending
// order. Returns when every call has finished; the first exception thrown by a call is
// rethrown then. With one worker everything runs on the calling thread, and so does the work
// of workers whose threads could not be started.
void ParallelFor(int count, int jobs, const std::function<void(int index, int worker)>& body);

// Spare threads that nested work may take: a caller that gets a slot runs a piece of work on
// a thread of its own, otherwise it runs it itself.
class CJobSlots {
  public:
    explicit CJobSlots(int spare) : m_nFree(spare) {}
    bool TryAcquire();
    void Release() { m_nFree.fetch_add(1); }

  private:
    std::atomic<int> m_nFree;
};

// Runs `first` on another thread when a slot is free (and a thread can be started), else
// first on this one, then `second` here; returns when both are done and rethrows the first
// exception of either.
void RunPair(CJobSlots* jobSlots, const std::function<void()>& first,
             const std::function<void()>& second);

}  // namespace zv
