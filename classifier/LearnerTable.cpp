/*
 * Keeps two constant tables, the base learners with their factories and the names on offer, and
 * answers lookups from them. The offered list is derived from its rows on first use, and the
 * default name and the comparison list are derived from that list in turn. The references and
 * pointers handed out stay valid because neither the tables nor the lists change once built.
 */
#include "classifier/LearnerTable.h"

#include "classifier/BoostLearner.h"
#include "classifier/SvmLearner.h"

namespace {

// The rule is a template argument so that each instance is a plain function that fits the table's
// function pointer.
template <TreesRule rule>
std::unique_ptr<CLearner> MakeTrees(const LearnerContext& context) {
    if (context.trees == nullptr) return nullptr;
    return std::make_unique<CTreesLearner>(*context.trees, rule, context.jobs);
}

// The trees train two models per row.
const std::vector<BaseLearner> kBaseLearners = {
    {"trees", "trees", "", false, 2, MakeTrees<TreesRule::kBoth>},
    {"trees-sum", "trees", ".yml", false, 2, MakeTrees<TreesRule::kSum>},
    // A boosted model is saved as the node models are, in XML.
    {"boost", "boost", ".xml", true, 1,
     [](const LearnerContext&) -> std::unique_ptr<CLearner> {
         return std::make_unique<CBoostLearner>();
     }},
    {"svm", "svm", ".yml", true, 1,
     [](const LearnerContext&) -> std::unique_ptr<CLearner> {
         return std::make_unique<CSvmLearner>();
     }},
};

struct OfferedRow {
    const char* name;
    const char* prompt;
    bool bCompared;
};

// Order matters: the first row names the default learner, and the comparison list takes its names
// in this order.
const OfferedRow kOfferedRows[] = {
    {"trees", "The two boosting trees and their rule (the default)", true},
    {"trees-sum", "The same two trees: spam when colour score + gradient score > 0", true},
    {"boost", "One Gentle AdaBoost on the joint colour and gradient values", true},
    {"svm", "An RBF support vector machine on the joint colour and gradient values", true},
    {"boost+layout", "Gentle AdaBoost on the joint values and the layout feature", true},
    {"svm+layout", "The support vector machine on the joint values and the layout feature", true},
    {"svm+layout+text", "The support vector machine on the joint values, layout and image text",
     false},
    {"boost+layout+text", "Gentle AdaBoost on the joint values, layout and image text", false},
};

// Whether one of the kinds after the base ("svm+layout+text") is the text kind.
bool NameReadsText(const std::string& name) {
    // In "svm+layout+text" the pluses are at 3 and 10: the six characters from 4 are "layout",
    // then next is npos and compare clips the length to the end, matching "text". The base before
    // the first plus is never compared.
    for (std::size_t plus = name.find('+'); plus != std::string::npos;) {
        const std::size_t next = name.find('+', plus + 1);
        if (name.compare(plus + 1, next - plus - 1, kTextKind) == 0) return true;
        plus = next;
    }
    return false;
}

}  // namespace

const std::vector<BaseLearner>& BaseLearners() {
    return kBaseLearners;
}

const BaseLearner* FindBaseLearner(const std::string& name) {
    for (const BaseLearner& base : kBaseLearners)
        if (name == base.name) return &base;
    return nullptr;
}

const std::vector<OfferedLearner>& OfferedLearners() {
    static const std::vector<OfferedLearner> kOffered = [] {
        std::vector<OfferedLearner> offered;
        for (const OfferedRow& row : kOfferedRows)
            offered.push_back({row.name, row.prompt, row.bCompared, NameReadsText(row.name)});
        return offered;
    }();
    return kOffered;
}

const std::string& DefaultLearnerName() {
    return OfferedLearners().front().name;
}

const std::string& DefaultCompareLearners() {
    // No space follows the comma, since SplitLearnerNames would keep it as part of the name:
    // "trees,trees-sum,boost,svm,boost+layout,svm+layout".
    static const std::string kList = [] {
        std::string list;
        for (const OfferedLearner& learner : OfferedLearners())
            if (learner.bCompared) list += (list.empty() ? "" : ",") + learner.name;
        return list;
    }();
    return kList;
}

std::string BaseLearnerList() {
    std::string list;
    for (const BaseLearner& base : kBaseLearners)
        list += (list.empty() ? "" : ", ") + std::string(base.name);
    return list;
}
