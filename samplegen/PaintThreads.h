#pragma once
#include <functional>

// Calls body(index) once for every index in [0, count), on one thread per core, in any order;
// returns when all calls are done and rethrows the first exception. The threads are Qt's own:
// painting text starts timers in Qt's font caches, which Qt allows on its threads alone.
void PaintInParallel(int count, const std::function<void(int index)>& body);
