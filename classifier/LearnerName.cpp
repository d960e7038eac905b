/*
 * Turns a learner's written name into a spec, and a spec into what a run needs. Parsing looks the
 * base up in the learner table and keeps a pointer to its row. The training key, the new learner
 * and the model file name are then read from that row, and each of these functions copes with a
 * spec that has none.
 */
#include "classifier/LearnerName.h"

#include <algorithm>

std::optional<LearnerSpec> ParseLearnerName(const std::string& text,
                                            const std::vector<std::string>& knownKinds,
                                            std::string& error) {
    LearnerSpec spec;
    spec.strName = text;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        // For "svm+layout" the first plus is at 3, giving "svm" and then "layout". At the last
        // part plus is npos and substr stops at the end of the text; "svm+" leaves an empty kind
        // for the check below.
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    spec.strBase = parts.front();
    spec.pBase = FindBaseLearner(spec.strBase);
    if (spec.pBase == nullptr) {
        error = "unknown learner '" + spec.strBase + "' (" + BaseLearnerList() + ")";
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
    if (!spec.pBase->bTakesKinds && !spec.extraKinds.empty()) {
        error = "the trees see only the colour and gradient features: " + text;
        return std::nullopt;
    }
    return spec;
}

// No kinds are known here, so the default name must be a bare base learner; value() throws
// otherwise.
LearnerSpec DefaultLearnerSpec() {
    std::string error;
    return ParseLearnerName(DefaultLearnerName(), {}, error).value();
}

// Both trees rules give "trees". Kinds keep their written order, so the same kinds in another
// order make another key.
std::string TrainingKey(const LearnerSpec& spec) {
    std::string key = spec.pBase != nullptr ? spec.pBase->training : spec.strBase;
    for (const std::string& kind : spec.extraKinds) key += "+" + kind;
    return key;
}

std::unique_ptr<CLearner> MakeLearner(const LearnerSpec& spec, const LearnerContext& context) {
    return spec.pBase != nullptr ? spec.pBase->make(context) : nullptr;
}

std::string LearnerModelFileName(const LearnerSpec& spec) {
    if (spec.pBase == nullptr || *spec.pBase->modelExtension == '\0') return {};
    return "Learner_" + spec.strName + spec.pBase->modelExtension;
}

std::vector<std::string> SplitLearnerNames(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        // An empty list gives one empty name.
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}
