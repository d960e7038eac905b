#pragma once

namespace zv {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that the program was started with
// closed, so that no file opened later takes their place (a lock file read as the message, a
// message written into the log). Call on the first line of main.
void OpenClosedStandardDescriptors();

// Whether descriptor 0, 1 or 2 was closed when OpenClosedStandardDescriptors ran.
bool WasClosedAtStart(int descriptor);

}  // namespace zv
