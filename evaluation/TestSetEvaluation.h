#pragma once
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "classifier/Confusion.h"
#include "features/FeatureKind.h"

class CSampleSet;

// Counts of one evaluation of the testing set: the decision's, and each tree's by its own.
struct TestCounts {
    ConfusionMatrix all;
    std::array<ConfusionMatrix, kFeatureKinds> byKind{};
};

// What the evaluation saw of one tested sample: its label, each tree's positive probability
// and the combined decision (+1 spam, -1 normal).
struct SampleScore {
    int sample = 0;
    int label = 0;
    std::array<float, kFeatureKinds> positive{};
    float decision = -1.0f;
    // Each tree's unclamped score, which ranks images where the probabilities saturate.
    std::array<double, kFeatureKinds> score{};
    // The deciding learner's score; none when it could not score.
    std::optional<double> learnerScore{};
};

// Decides a tested sample from its trees' answers: +1 spam, -1 normal, recording the deciding
// learner's score. None: the trees' rule.
using TreeDecider = std::function<float(SampleScore&)>;

// Classifies every testing image that loads, counts the results, refills m_errorIndices and
// appends each tested image's features to the test feature files. When scores is given it is
// refilled with one entry per tested sample, in testing order. progress, when given, is called
// with (done, total) as the testing images are classified.
bool EvaluateTestSet(CSampleSet& set, TestCounts& counts,
                     std::vector<SampleScore>* scores = nullptr,
                     const std::function<void(int, int)>& progress = {},
                     const TreeDecider& decider = {});

// Appends a time-stamped block with the error set to "ErrorSet.txt" in the set's work folder.
void WriteErrorSet(const CSampleSet& set);
