#pragma once
#include <optional>

#include "classifier/LearnerName.h"
#include "classifier/LearnerTable.h"

// How the program decides on an image: the learner, and the share of normal training images
// it may block (none: the learner's own threshold). Held once, by the workbench; a trained
// learner records the policy it was trained for.
struct DecisionPolicy {
    LearnerSpec learner = DefaultLearnerSpec();
    std::optional<double> maxFalseBlock;

    // The two trees by their own rule, as the program decides unless asked otherwise.
    bool IsTreesRule() const {
        return learner.strName == DefaultLearnerName() && !maxFalseBlock;
    }
};
