#pragma once
#include <string>

// One line to standard error, which systemd's journal keeps; lines of threads never mix.
void MilterLog(const std::string& line);
