/*
 * Names the learner that decided an evaluation and puts its rule into words.
 */
#include "DecidingLearner.h"

#include "classifier/LearnerTable.h"
#include "platform/StringFormat.h"

std::string CDecidingLearner::Name() const {
    return name.empty() ? DefaultLearnerName() : name;
}

// An empty name and the default name written out count alike, but a chosen threshold makes even
// the trees a different rule.
bool CDecidingLearner::IsTreesRule() const {
    return Name() == DefaultLearnerName() && thresholds.empty();
}

std::string CDecidingLearner::RuleText() const {
    if (thresholds.empty())
        return Name() == DefaultLearnerName() ? "its own rule (both probabilities > 0.5)"
                                              : "its own rule (score > 0)";
    // A share of 0.01 and the one threshold 6.2 give "blocks at most 1 % of training normal
    // images: score > 6.2"; several thresholds are listed with commas and closed by "in its
    // folds".
    std::string text = share ? zv::StrPrintf("blocks at most %.4g %% of training normal images: ",
                                             *share * 100.0)
                             : std::string("a threshold read with its model: ");
    if (thresholds.size() == 1) return text + zv::StrPrintf("score > %.4g", thresholds.front());
    text += "score > ";
    for (std::size_t f = 0; f < thresholds.size(); ++f)
        text += zv::StrPrintf(f == 0 ? "%.4g" : ", %.4g", thresholds[f]);
    return text + " in its folds";
}
