/*
 * Counts what a memory of one fold's training images would decide on its test images. AddFold
 * builds a fresh memory for each fold and adds to the running counts, so Line reports the sum over
 * the folds added so far.
 */
#include "FoldMemory.h"

#include "features/ImageMemory.h"
#include "platform/StringFormat.h"
#include "sampleset/SampleSet.h"

namespace {

// Returns a reference, so the empty case needs a static object that outlives the call.
const std::optional<ImagePrint>& PrintOf(const CSampleSet& set, int sample) {
    static const std::optional<ImagePrint> kNone;
    if (!set.IsLoaded(sample)) return kNone;
    return set.FeaturesOf(sample).contentPrint;
}

}  // namespace

void FoldMemoryCount::AddFold(const CSampleSet& set, const std::vector<int>& train,
                              const std::vector<int>& test) {
    ImageMemory memory;
    // Images labelled 0 stay out of the memory: they belong to neither side.
    for (const int s : train)
        if (const auto& print = PrintOf(set, s); print && set.GetLabel(s) != 0)
            (set.GetLabel(s) > 0 ? memory.spam : memory.normal).push_back(*print);
    const CMemoryLookup lookup(memory);
    for (const int s : test) {
        const auto& print = PrintOf(set, s);
        if (!print) continue;
        ++tested;
        const ImageMemory::Match match = lookup.Find(*print);
        if (match == ImageMemory::Match::kNone) continue;
        const bool bSpam = match == ImageMemory::Match::kSpam;
        ++(bSpam ? spam : normal);
        const int label = set.GetLabel(s);
        // An unlabelled image counts as decided but not as wrong. With label 3 and a normal match,
        // bSpam is false and label > 0 is true, so wrong grows by one.
        wrong += label != 0 && bSpam != (label > 0);
    }
}

std::string FoldMemoryCount::Line() const {
    return zv::StrPrintf("Memory of each fold's training images: decided %d of %d test images "
                         "(%d spam, %d normal), %d against their label; the figures above are "
                         "the learner's alone",
                         spam + normal, tested, spam, normal, wrong);
}
