#pragma once
#include <string>
#include <vector>

// Runs the command line with the given arguments (without the program name); returns the exit
// status: 0 done, 1 a file could not be read or written, 2 a usage error or a step whose stage
// was not reached.
int RunCommandLine(const std::vector<std::string>& args);
