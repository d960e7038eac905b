#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classifier/Learner.h"
#include "classifier/LearnerTable.h"

// A learner as named on the command line: a base learner and the further feature kinds its
// rows carry, "svm+layout" for instance. Kinds are names, so a new kind needs no new syntax.
struct LearnerSpec {
    std::string strName;                  // as written
    std::string strBase;                  // the base learner's name
    std::vector<std::string> extraKinds;  // in the order written
    const BaseLearner* pBase = nullptr;   // its row in the learner table

    bool HasKind(const std::string& kind) const {
        for (const std::string& k : extraKinds)
            if (k == kind) return true;
        return false;
    }
    bool ReadsText() const { return HasKind(kTextKind); }
};

// The names of a comma-separated list ("trees,svm+layout"), in order; empty names kept, for
// the parser to refuse.
std::vector<std::string> SplitLearnerNames(const std::string& list);

// Parses NAME[+KIND...]; `knownKinds` are the feature kinds that can be added. The trees see
// only colour and gradient, so a kind added to them is an error, as is a kind named twice.
std::optional<LearnerSpec> ParseLearnerName(const std::string& text,
                                            const std::vector<std::string>& knownKinds,
                                            std::string& error);
// The default learner, parsed.
LearnerSpec DefaultLearnerSpec();

// Learners with the same key are trained alike: one training serves them all.
std::string TrainingKey(const LearnerSpec& spec);

// A new untrained learner (see LearnerContext); none when it works on trees and is given none.
std::unique_ptr<CLearner> MakeLearner(const LearnerSpec& spec, const LearnerContext& context = {});

// The file a trained learner's model is saved to, in the work folder beside the node files;
// empty for a learner whose model is the node files alone.
std::string LearnerModelFileName(const LearnerSpec& spec);
