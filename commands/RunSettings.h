#pragma once
#include <string>

#include "sampleset/DecodeSettings.h"

namespace zv {

// Folds of Cross Validation unless a run asks for others.
inline constexpr int kDefaultFolds = 5;

// How Cross Validation and the comparison make their folds: by position in each label group,
// or whole near-duplicate families to one fold.
enum class FoldKind { kPositional, kGrouped };

// How one run works, set by its front end through the option table (OptionTable.h) and read
// by the workbench's commands; the sample set reads the decoding part.
struct RunSettings : DecodeSettings {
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
