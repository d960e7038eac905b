#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classifier/Learner.h"

// A learner as named on the command line: a base learner and the further feature kinds its
// rows carry, "svm+layout" for instance. Kinds are names, so a new kind needs no new syntax.
struct LearnerSpec {
    std::string strName;                 // as written
    std::string strBase;                 // trees, trees-sum, boost or svm
    std::vector<std::string> extraKinds;  // in the order written

    bool IsTrees() const { return strBase == "trees" || strBase == "trees-sum"; }
    bool HasKind(const std::string& kind) const {
        for (const std::string& k : extraKinds)
            if (k == kind) return true;
        return false;
    }
};

// The default learner: the two trees with their rule.
constexpr const char* kDefaultLearner = "trees";
// The six learners that Compare Classifiers runs unless told otherwise.
constexpr const char* kDefaultCompareLearners =
    "trees,trees-sum,boost,svm,boost+layout,svm+layout";

// The names of a comma-separated list ("trees,svm+layout"), in order; empty names kept, for
// the parser to refuse.
std::vector<std::string> SplitLearnerNames(const std::string& list);

// The base learners, in the order the compare table lists them.
const std::vector<std::string>& BaseLearnerNames();

// Parses NAME[+KIND...]; `knownKinds` are the feature kinds that can be added. The trees see
// only colour and gradient, so a kind added to them is an error, as is a kind named twice.
std::optional<LearnerSpec> ParseLearnerName(const std::string& text,
                                            const std::vector<std::string>& knownKinds,
                                            std::string& error);

// A new untrained learner. Trees of their own write their node files with `treePrefix`
// (a folder and a start of name); `jobs` threads train them.
std::unique_ptr<CLearner> MakeLearner(const LearnerSpec& spec, const std::string& treePrefix,
                                      int jobs = 1);
