#pragma once
#include <chrono>

namespace zv {

// How long a run waits for another run to give up the lock on its work folder before it is
// refused: none by default. A run in a mail path waits, as deliveries arrive together.
void SetWorkFolderLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds WorkFolderLockWait();

}  // namespace zv
