#pragma once
#include <optional>
#include <string>

#include "platform/LoaderOptions.h"

namespace zv {

// Folds of Cross Validation unless a run asks for others.
inline constexpr int kDefaultFolds = 5;

// How Cross Validation and the comparison make their folds: by position in each label group,
// or whole near-duplicate families to one fold.
enum class FoldKind { kPositional, kGrouped };

// How one run works, set by its front end and read by every layer that needs it: the
// workbench's commands and the sample set's decoding alike.
struct RunSettings {
    // Threads for loading, feature extraction, evaluation and training: 0 is one per core, 1
    // runs everything on the calling thread. Files and log lines do not depend on it.
    int nJobs = 0;
    // How images are loaded (the pixel limit).
    LoaderOptions loader;
    // Folds of Cross Validation and of the comparison.
    int nFolds = kDefaultFolds;
    FoldKind folds = FoldKind::kPositional;
    // Export Filter writes the prints of the training images as the filter's memory.
    bool bMemory = false;
    // The files Classify Folder and Test Labelled Folder take; empty: every file named as an
    // image the loader reads.
    std::string folderPattern;
};

}  // namespace zv
