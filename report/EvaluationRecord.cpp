/*
 * Gathers test scores into one flat list of samples, each tagged with its fold, and reads folds
 * back from it. AddFold appends, and Fold and Folds scan the list from the start, so their results
 * follow the order of adding.
 */
#include "EvaluationRecord.h"

#include <algorithm>

#include "platform/TextCodec.h"
#include "sampleset/SampleSet.h"

void CEvaluationRecord::AddFold(const CSampleSet& set, int fold,
                                const std::vector<SampleScore>& scores) {
    samples.reserve(samples.size() + scores.size());
    for (const SampleScore& score : scores) {
        CEvaluatedSample sample;
        // This number is looked up in the set for name and path, so the set must be the one the
        // scores were made from.
        sample.index = score.sample;
        // The bytes of the name, UTF-8 or not, so that the file opens again.
        sample.file = zv::PathToNarrow(set.GetFileName(score.sample));
        sample.path = zv::PathToNarrow(set.GetFilePath(score.sample));
        sample.label = score.label;
        // In both arrays slot 0 belongs to the colour tree and slot 1 to the gradient tree.
        sample.colour = score.positive[0];
        sample.gradient = score.positive[1];
        sample.bHasScores = true;
        sample.colourScore = score.score[0];
        sample.gradientScore = score.score[1];
        sample.learnerScore = score.learnerScore;
        sample.decision = score.decision;
        sample.fold = fold;
        samples.push_back(std::move(sample));
    }
}

std::vector<CEvaluatedSample> CEvaluationRecord::Fold(int fold) const {
    std::vector<CEvaluatedSample> result;
    // The result holds copies; a fold that was never added gives an empty list.
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(result),
                 [fold](const CEvaluatedSample& s) { return s.fold == fold; });
    return result;
}

std::vector<int> CEvaluationRecord::Folds() const {
    std::vector<int> folds;
    for (const CEvaluatedSample& s : samples)
        if (std::find(folds.begin(), folds.end(), s.fold) == folds.end()) folds.push_back(s.fold);
    return folds;
}
