#pragma once
#include <optional>
#include <string>
#include <vector>

#include "commands/RunSettings.h"

// What a run is told before its steps, whichever front end tells it.
struct RunOptions {
    std::string pattern = "*.jpg";
    bool patternGiven = false;  // folder commands then take the pattern, not every image format
    std::string workdir;
    long long maxPixels = 0;  // 0: the loader's default; at most zv::kMaxPixelLimit
    int jobs = 0;             // threads; 0 is one per core
    std::string learner;      // empty: the trees' rule
    std::optional<double> maxFalseBlock;
    std::string filter;  // a filter file deciding instead of a training
    zv::FoldKind folds = zv::FoldKind::kPositional;
    bool memory = false;  // export-filter writes the training images' prints
    bool help = false;
    bool version = false;
};

// One option, once: the command line's parser and usage and the window's control read it.
struct OptionEntry {
    const char* name;       // "--pattern"
    const char* valueName;  // "GLOB"; none for a switch
    // The usage text after the name; "\n" continues it on the next line.
    const char* help;
    // Takes the value (empty for a switch) into the options; throws std::string with the
    // reason when the value cannot be used.
    void (*apply)(RunOptions& options, const std::string& value);
    // The window's control for it (an action or widget name), and the prompt it shows; none
    // when the option is the command line's only.
    const char* windowControl = nullptr;
    const char* windowPrompt = nullptr;
    // Shown in the usage's first line ([--jobs N]); the filter and the answers that end the
    // run at once have lines of their own.
    bool bSynopsis = true;
};

// In an option's help, where the learners of the learner table are listed.
inline constexpr const char* kLearnerChoices = "%LEARNERS%";

const std::vector<OptionEntry>& Options();
const OptionEntry* FindOption(const std::string& name);
// The option whose window control is `control`; null for none.
const OptionEntry* OptionOfControl(const std::string& control);
