#include "TrainedLearner.h"

#include <vector>

#include "LearnerInputs.h"
#include "features/text/WordScorer.h"

CTrainedLearner::CTrainedLearner() = default;
CTrainedLearner::~CTrainedLearner() = default;
CTrainedLearner::CTrainedLearner(CTrainedLearner&&) noexcept = default;
CTrainedLearner& CTrainedLearner::operator=(CTrainedLearner&&) noexcept = default;

LearnerVerdict CTrainedLearner::Score(const SampleFeatures& features) const {
    if (!learner) return {};
    std::vector<float> row;
    AppendLearnerRow(features, spec, row, words.get());
    return learner->Score(static_cast<int>(row.size()), row.data());
}
