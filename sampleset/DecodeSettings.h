#pragma once
#include "platform/LoaderOptions.h"

namespace zv {

// What the sample set needs to know of the run it belongs to when it decodes images.
struct DecodeSettings {
    // Threads for loading, feature extraction, evaluation and training: 0 is one per core, 1
    // runs everything on the calling thread. Files and log lines do not depend on it.
    int nJobs = 0;
    // How images are loaded (the pixel limit).
    LoaderOptions loader;
};

}  // namespace zv
