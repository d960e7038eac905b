#pragma once
#include <optional>
#include <string>
#include <vector>

#include "commands/OptionTable.h"

struct CommandEntry;

// One pipeline step of the command line.
struct CliStep {
    std::string name;      // "split", "save", "extract", ...
    std::string argument;  // FILE of save=FILE, IMAGE of classify=IMAGE, DIR of report=DIR,
                           // NAME of train learner=NAME, the list of compare learners=...
    const CommandEntry* command = nullptr;  // the row of the command table it runs
};

// The options of the option table, then what the command line adds: the source and steps.
struct CliOptions : RunOptions {
    std::string source;  // may be left out with --filter
    std::vector<CliStep> steps;
};

// Parses the arguments (without the program name); on error returns nothing and sets error.
std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error);

const char* UsageText();
