/*
 * Decides on one image from its features. Decide asks both the learner, through Score, and the
 * memory of known images, through Recall; a match in the memory overrules the learner. Recall
 * needs a print, which PrintForMemory must have stored in the features beforehand, under the same
 * frame.
 */
#include "TrainedLearner.h"

#include <vector>

#include "LearnerInputs.h"
#include "features/text/WordScorer.h"
#include "sampleset/SampleSet.h"

// Defined here, where CWordScorer is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
CTrainedLearner::CTrainedLearner() = default;
CTrainedLearner::~CTrainedLearner() = default;
CTrainedLearner::CTrainedLearner(CTrainedLearner&&) noexcept = default;
CTrainedLearner& CTrainedLearner::operator=(CTrainedLearner&&) noexcept = default;

ImageMemory::Match CTrainedLearner::Recall(const SampleFeatures& features) const {
    if (!memory) return ImageMemory::Match::kNone;
    const auto& print = features.PrintIn(memory->frame);
    if (!print) return ImageMemory::Match::kNone;
    return lookup ? lookup->Find(*print) : memory->Find(*print);
}

void CTrainedLearner::PrintForMemory(const cv::Mat& image, SampleFeatures& features) const {
    if (memory) features.PrintIn(memory->frame) = memory->PrintOf(image);
}

void CTrainedLearner::SetMemory(ImageMemory known) {
    // Built before the next line, which moves the contents out of `known`.
    lookup = std::make_shared<const CMemoryLookup>(known);
    memory = std::make_shared<const ImageMemory>(std::move(known));
}

ImageDecision CTrainedLearner::Decide(const SampleFeatures& features) const {
    ImageDecision decision;
    decision.verdict = Score(features);
    decision.known = Recall(features);
    // The threshold matters only when the memory has no match; the verdict is kept either way.
    decision.bSpam = decision.known == ImageMemory::Match::kNone
                         ? IsSpamVerdict(decision.verdict, threshold)
                         : decision.known == ImageMemory::Match::kSpam;
    return decision;
}

LearnerVerdict CTrainedLearner::Score(const SampleFeatures& features) const {
    if (!learner) return {};
    std::vector<float> row;
    AppendLearnerRow(features, spec, row, words.get());
    return learner->Score(static_cast<int>(row.size()), row.data());
}
