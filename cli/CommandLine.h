#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/RunSettings.h"

struct CommandEntry;

// One pipeline step of the command line.
struct CliStep {
    std::string name;      // "split", "save", "extract", ...
    std::string argument;  // FILE of save=FILE, IMAGE of classify=IMAGE, DIR of report=DIR,
                           // NAME of train learner=NAME, the list of compare learners=...
    const CommandEntry* command = nullptr;  // the row of the command table it runs
};

struct CliOptions {
    std::string pattern = "*.jpg";
    bool patternGiven = false;  // folder commands then take the pattern, not every image format
    std::string workdir;
    long long maxPixels = 0;  // 0: the loader's default; at most zv::kMaxPixelLimit
    std::string source;
    std::vector<CliStep> steps;
    int jobs = 0;  // threads; 0 is one per core
    std::string learner;               // --learner NAME; empty: the trees' rule
    std::optional<double> maxFalseBlock;  // --max-fp RATE
    std::string filter;                   // --filter FILE; then SOURCE may be left out
    zv::FoldKind folds = zv::FoldKind::kPositional;  // --folds positional|grouped
    bool memory = false;  // --memory: export-filter writes the training images' prints
    bool help = false;
    bool version = false;
};

// Parses the arguments (without the program name); on error returns nothing and sets error.
std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error);

const char* UsageText();
