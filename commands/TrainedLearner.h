#pragma once
#include <memory>
#include <optional>

#include "classifier/Learner.h"
#include "classifier/LearnerName.h"

class CWordScorer;
struct SampleFeatures;

// A learner as trained on the training images, with what deciding with it needs: for the text
// kind the word scorer fitted on the same images, and the threshold chosen for a share of
// normal training images it may block.
struct CTrainedLearner {
    LearnerSpec spec;                    // the learner it was trained as; empty name: none yet
    // The trees a trees learner read from a filter file works on, when they are not the
    // sample set's; before `learner`, which points to them.
    std::unique_ptr<CTreesLearner::Trees> ownTrees;
    std::unique_ptr<CLearner> learner;   // none when it could not be trained
    std::unique_ptr<CWordScorer> words;  // only for the text kind
    std::optional<double> threshold;     // none: the learner's own decision
    std::optional<double> thresholdFor;  // the share the threshold was chosen for

    CTrainedLearner();
    ~CTrainedLearner();
    CTrainedLearner(CTrainedLearner&&) noexcept;
    CTrainedLearner& operator=(CTrainedLearner&&) noexcept;

    // Whether this is `chosen` trained for that share of normal images blocked.
    bool IsFor(const LearnerSpec& chosen, const std::optional<double>& share) const {
        return !spec.strName.empty() && spec.strName == chosen.strName && thresholdFor == share;
    }
    // The verdict on a sample's features; a learner that could not be trained calls every
    // image normal.
    LearnerVerdict Score(const SampleFeatures& features) const;
    // The decision on them, by the one rule of every learner.
    bool IsSpam(const SampleFeatures& features) const {
        return IsSpamVerdict(Score(features), threshold);
    }
};
