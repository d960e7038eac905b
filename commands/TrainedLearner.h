#pragma once
#include <memory>
#include <optional>

#include "classifier/Learner.h"
#include "classifier/LearnerName.h"
#include "features/ImageMemory.h"

class CWordScorer;
struct SampleFeatures;

// The decision on one image: the learner's verdict, and the memory's when a known image is
// what the image is a near-duplicate of (it then decides).
struct ImageDecision {
    LearnerVerdict verdict;
    bool bSpam = false;
    ImageMemory::Match known = ImageMemory::Match::kNone;
};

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
    // The filter's memory of known images; none: the learner alone decides. Set through
    // SetMemory, which lays it out for look-ups too.
    std::shared_ptr<const ImageMemory> memory;
    std::shared_ptr<const CMemoryLookup> lookup;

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
    bool IsSpam(const SampleFeatures& features) const { return Decide(features).bSpam; }
    // The one per-image decision of every command that decides on images: the memory first
    // (a near-duplicate of a known image is what that image is), then the learner.
    ImageDecision Decide(const SampleFeatures& features) const;
    void SetMemory(ImageMemory known);
    // Prints the decoded image into `features` as the memory keeps its prints; nothing
    // without a memory.
    void PrintForMemory(const cv::Mat& image, SampleFeatures& features) const;
    // What the memory knows the image as; none without a memory or a print.
    ImageMemory::Match Recall(const SampleFeatures& features) const;
};
