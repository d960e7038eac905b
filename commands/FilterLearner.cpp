/*
 * Turns a filter file into a trained learner that can decide. The maker handed to ReadFilterFile
 * checks the contents against what this program computes, picks the trees to work on and creates
 * the learner; the word scorer, threshold and memory are then taken from the same contents. A
 * refusal at any of these steps comes back as one reason, put behind the file's path.
 */
#include "FilterLearner.h"

#include "FilterSettings.h"
#include "LearnerInputs.h"
#include "features/text/WordScorer.h"

std::optional<CTrainedLearner> ReadFilterLearner(const std::string& path,
                                                 CTreesLearner::Trees* trees, int nJobs,
                                                 const TextKindCheck& checkText,
                                                 std::shared_ptr<const FilterTraining>& training,
                                                 std::string& error, FilterContents* read) {
    CTrainedLearner loaded;
    FilterContents contents;
    const FilterLearnerMaker make = [&](const FilterContents& file,
                                        std::string& reason) -> std::unique_ptr<CLearner> {
        // Sets loaded.spec as well, so the tests below and MakeLearner depend on this call coming
        // first.
        reason = CheckFilterContents(file, loaded.spec);
        if (!reason.empty()) return nullptr;
        if (loaded.spec.ReadsText() && !checkText(reason)) return nullptr;
        // A learner with the default learner's training key needs trees. They are held by pointer
        // in `loaded`, so the address given to the learner stays good when `loaded` is returned.
        if (trees == nullptr && TrainingKey(loaded.spec) == TrainingKey(DefaultLearnerSpec())) {
            loaded.ownTrees = std::make_unique<CTreesLearner::Trees>();
            trees = loaded.ownTrees.get();
        }
        return MakeLearner(loaded.spec, {trees, nJobs});
    };
    std::string reason;
    loaded.learner = ReadFilterFile(path, contents, make, reason);
    if (!loaded.learner) {
        error = "cannot use filter file " + path + ": " + reason;
        return std::nullopt;
    }
    if (contents.words)
        loaded.words = std::make_unique<CWordScorer>(CWordScorer::FromWeights(*contents.words));
    loaded.threshold = contents.threshold;
    loaded.thresholdFor = contents.thresholdFor;
    if (contents.memory) loaded.SetMemory(*contents.memory);
    training = std::make_shared<const FilterTraining>(contents.training);
    // Must stay last: it empties `contents`, from which the words, threshold, memory and training
    // summary are taken above.
    if (read != nullptr) *read = std::move(contents);
    return loaded;
}
