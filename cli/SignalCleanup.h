#pragma once

// Makes SIGINT and SIGTERM end the run as they would, but only after its scratch folders are
// removed. Call before any other thread starts: the signals are then taken by one thread of
// their own, where removing folders is safe. A signal that was ignored when the program started
// stays ignored.
void InstallSignalCleanup();
