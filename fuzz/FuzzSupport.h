#pragma once

// A property a fuzz target holds its reader to: a violation stops the run as a finding.
inline void Check(bool condition) {
    if (!condition) __builtin_trap();
}
