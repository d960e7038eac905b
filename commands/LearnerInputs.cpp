#include "LearnerInputs.h"

#include <algorithm>

#include "features/LayoutFeatures.h"
#include "features/text/TextFeatureVector.h"
#include "sampleset/SampleSet.h"

namespace {

struct ExtraFeatureKind {
    const char* name;
    int dim;
    const std::vector<double>& (*values)(const SampleFeatures&);
};

const std::vector<ExtraFeatureKind>& ExtraKinds() {
    static const std::vector<ExtraFeatureKind> kKinds = {
        {"layout", kLayoutDim,
         [](const SampleFeatures& f) -> const std::vector<double>& { return f.layout; }},
        // Read by OCR on first use; the workbench fills it before it builds rows.
        {"text", kTextFeatureDim,
         [](const SampleFeatures& f) -> const std::vector<double>& { return f.text; }},
    };
    return kKinds;
}

const ExtraFeatureKind* FindKind(const std::string& name) {
    for (const ExtraFeatureKind& kind : ExtraKinds())
        if (name == kind.name) return &kind;
    return nullptr;
}

void AppendPadded(const std::vector<double>& values, int dim, std::vector<float>& out) {
    for (int d = 0; d < dim; ++d)
        out.push_back(d < static_cast<int>(values.size()) ? static_cast<float>(values[d]) : 0.0f);
}

}  // namespace

std::vector<std::string> ExtraFeatureKindNames() {
    std::vector<std::string> names;
    for (const ExtraFeatureKind& kind : ExtraKinds()) names.push_back(kind.name);
    return names;
}

std::optional<LearnerSpec> ParseLearner(const std::string& name, std::string& error) {
    return ParseLearnerName(name, ExtraFeatureKindNames(), error);
}

std::string LearnerModelFileName(const LearnerSpec& spec) {
    // A boosted model is saved as the node models are, in XML.
    return "Learner_" + spec.strName + (spec.strBase == "boost" ? ".xml" : ".yml");
}

int LearnerRowDim(const LearnerSpec& spec) {
    int dim = kFeatureKinds * FEATURE_DIM;
    for (const std::string& name : spec.extraKinds)
        if (const ExtraFeatureKind* kind = FindKind(name)) dim += kind->dim;
    return dim;
}

void AppendLearnerRow(const SampleFeatures& features, const LearnerSpec& spec,
                      std::vector<float>& out) {
    for (int k = 0; k < kFeatureKinds; ++k) AppendPadded(features.values[k], FEATURE_DIM, out);
    for (const std::string& name : spec.extraKinds)
        if (const ExtraFeatureKind* kind = FindKind(name))
            AppendPadded(kind->values(features), kind->dim, out);
}

CLearnerRowStore BuildLearnerRows(const CSampleSet& set, const std::vector<int>& samples,
                                  const LearnerSpec& spec) {
    CLearnerRowStore store;
    const int dim = LearnerRowDim(spec);
    store.values.reserve(samples.size() * static_cast<std::size_t>(dim));
    for (const int s : samples) {
        AppendLearnerRow(set.m_sampleFeatures[static_cast<std::size_t>(s)], spec, store.values);
        store.rows.labels.push_back(set.GetLabel(s));
    }
    store.rows.dim = dim;
    for (std::size_t i = 0; i < samples.size(); ++i)
        store.rows.rows.push_back(store.values.data() + i * static_cast<std::size_t>(dim));
    return store;
}
