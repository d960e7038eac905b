#pragma once
#include <array>

#include "features/FeatureKind.h"

class CSampleSet;

// Counts of one evaluation of the testing set.
struct TestCounts {
    int nCorrect = 0;
    int nTested = 0;
    int nMissSpam = 0;
    int nSpam = 0;
    int nWrongBlock = 0;
    int nNormal = 0;
    std::array<int, kFeatureKinds> wrongBlockByKind{};
    std::array<int, kFeatureKinds> missSpamByKind{};
};

// Classifies every testing image that loads, counts the results, refills m_errorIndices and
// appends each tested image's features to the test feature files.
bool EvaluateTestSet(CSampleSet& set, TestCounts& counts);

// Appends a time-stamped block with the error set to "ErrorSet.txt" in the current directory.
void WriteErrorSet(const CSampleSet& set);
