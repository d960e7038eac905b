#include "classifier/LearnerName.h"

#include <algorithm>

#include "classifier/BoostLearner.h"
#include "classifier/SvmLearner.h"
#include "classifier/TreesLearner.h"

const std::vector<std::string>& BaseLearnerNames() {
    static const std::vector<std::string> kNames = {"trees", "trees-sum", "boost", "svm"};
    return kNames;
}

std::optional<LearnerSpec> ParseLearnerName(const std::string& text,
                                            const std::vector<std::string>& knownKinds,
                                            std::string& error) {
    LearnerSpec spec;
    spec.strName = text;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    spec.strBase = parts.front();
    const auto& bases = BaseLearnerNames();
    if (std::find(bases.begin(), bases.end(), spec.strBase) == bases.end()) {
        error = "unknown learner '" + spec.strBase + "' (trees, trees-sum, boost, svm)";
        return std::nullopt;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& kind = parts[i];
        if (std::find(knownKinds.begin(), knownKinds.end(), kind) == knownKinds.end()) {
            error = "unknown feature kind '" + kind + "' in learner " + text;
            return std::nullopt;
        }
        if (std::find(spec.extraKinds.begin(), spec.extraKinds.end(), kind) !=
            spec.extraKinds.end()) {
            error = "feature kind '" + kind + "' named twice in learner " + text;
            return std::nullopt;
        }
        spec.extraKinds.push_back(kind);
    }
    if (spec.IsTrees() && !spec.extraKinds.empty()) {
        error = "the trees see only the colour and gradient features: " + text;
        return std::nullopt;
    }
    return spec;
}

std::unique_ptr<CLearner> MakeLearner(const LearnerSpec& spec, const std::string& treePrefix,
                                      int jobs) {
    if (spec.strBase == "trees")
        return std::make_unique<CTreesLearner>(treePrefix, TreesRule::kBoth, jobs);
    if (spec.strBase == "trees-sum")
        return std::make_unique<CTreesLearner>(treePrefix, TreesRule::kSum, jobs);
    if (spec.strBase == "boost") return std::make_unique<CBoostLearner>();
    if (spec.strBase == "svm") return std::make_unique<CSvmLearner>();
    return nullptr;
}

std::vector<std::string> SplitLearnerNames(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}
