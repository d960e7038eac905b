#pragma once
#include <libmilter/mfapi.h>

#include <atomic>
#include <semaphore>

#include "FilterStore.h"
#include "MilterOptions.h"

// What every connection's callbacks share.
struct MilterContext {
    const MilterOptions& options;
    CFilterStore& filters;
    std::counting_semaphore<256> jobs;  // messages scored at once
    std::atomic<int> nInFlight{0};      // messages between MAIL FROM and their end

    MilterContext(const MilterOptions& opts, CFilterStore& store)
        : options(opts), filters(store), jobs(opts.nJobs) {}
};

// The callbacks for smfi_register, working on `context` (which must outlive smfi_main and the
// sessions it leaves running).
smfiDesc MilterDescription(MilterContext& context);
