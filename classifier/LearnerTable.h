#pragma once
#include <memory>
#include <string>
#include <vector>

#include "classifier/Learner.h"
#include "classifier/TreesLearner.h"

// The learners: the base learners with their factories and model files, and the learners the
// window, the command line and Compare Classifiers offer by name. A new learner is a row here.

// What a new learner is given: the trees a trees learner works on (the sample set's, or scratch
// trees of a fold) and the threads it trains on.
struct LearnerContext {
    CTreesLearner::Trees* trees = nullptr;
    int jobs = 1;
};

// A base learner: the part of a learner's name before any "+KIND".
struct BaseLearner {
    const char* name;
    // Learners of one training and the same kinds are trained once and share the model: the
    // two trees' rules, whose model is the trees they are given.
    const char* training;
    // The extension of the model file the workbench saves; empty when the node files of the
    // trees are the whole model.
    const char* modelExtension;
    // Whether feature kinds may be added to colour and gradient.
    bool bTakesKinds;
    // What a training costs per row, relative to one boosted model: the folds start the
    // dearest first.
    int cost;
    // A new untrained learner; none when it works on trees and the context has none.
    std::unique_ptr<CLearner> (*make)(const LearnerContext& context);
};
const std::vector<BaseLearner>& BaseLearners();
// The row of a base learner; none for an unknown name.
const BaseLearner* FindBaseLearner(const std::string& name);

// A learner offered by name, in the order of the comparison table; those that read text last.
struct OfferedLearner {
    std::string name;    // "svm+layout"
    std::string prompt;  // what the window says of it
    bool bCompared;      // one of those Compare Classifiers runs unless told otherwise
    bool bReadsText;     // whether it reads the text in images (its kinds say so)
};
const std::vector<OfferedLearner>& OfferedLearners();

// The feature kind read from the text in images by OCR.
constexpr const char* kTextKind = "text";
// The default learner: the two trees with their rule; the first row.
const std::string& DefaultLearnerName();
// The learners Compare Classifiers runs unless told otherwise, comma-separated.
const std::string& DefaultCompareLearners();
// The base learners' names for messages: "trees, trees-sum, boost, svm".
std::string BaseLearnerList();
