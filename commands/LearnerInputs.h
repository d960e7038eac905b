#pragma once
#include <string>
#include <vector>

#include "classifier/LearnerFolds.h"
#include "classifier/LearnerName.h"

struct SampleFeatures;
class CSampleSet;

// The feature kinds a learner may add to colour and gradient ("svm+layout"), by name. A new
// kind is one more entry of the table in LearnerInputs.cpp.
std::vector<std::string> ExtraFeatureKindNames();

// Parses a learner name against the kinds of this table.
std::optional<LearnerSpec> ParseLearner(const std::string& name, std::string& error);

// Length of a row for the learner: colour, gradient, then its kinds in the order named.
int LearnerRowDim(const LearnerSpec& spec);
// Appends the sample's row; a vector shorter than its kind's length is padded with zeros.
void AppendLearnerRow(const SampleFeatures& features, const LearnerSpec& spec,
                      std::vector<float>& out);

// The file a trained learner's model is saved to, in the work folder beside the node files.
std::string LearnerModelFileName(const LearnerSpec& spec);

// Rows of samples for a learner, owning their values.
struct CLearnerRowStore {
    std::vector<float> values;
    LearnerRows rows;
};
// The rows of the given samples (all loaded) with their labels, in that order.
CLearnerRowStore BuildLearnerRows(const CSampleSet& set, const std::vector<int>& samples,
                                  const LearnerSpec& spec);
