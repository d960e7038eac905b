#include "TrainClassifiers.h"

#include <vector>

#include "sampleset/SampleSet.h"

bool TrainClassifiers(CSampleSet& set) {
    const int n = static_cast<int>(set.m_featureSamples.size());
    std::vector<int> labels(n);
    for (int i = 0; i < n; ++i) labels[i] = set.GetLabel(set.m_featureSamples[i]);

    // One float buffer for all rows, reused by both kinds.
    std::vector<float> values(static_cast<std::size_t>(n) * FEATURE_DIM);
    std::vector<const float*> rows(n);
    for (int i = 0; i < n; ++i) rows[i] = values.data() + static_cast<std::size_t>(i) * FEATURE_DIM;

    static const char* const kNames[kFeatureKinds] = {"Color", "Gradient"};
    for (int k = 0; k < kFeatureKinds; ++k)
        if (!set.m_trees[k].m_bTrained) set.m_trees[k].m_szName = kNames[k];

    bool allTrained = true;
    for (int k = 0; k < set.m_nFeatureKinds; ++k) {
        const auto& matrix = set.m_features[k];
        for (int i = 0; i < n; ++i)
            for (int d = 0; d < FEATURE_DIM; ++d)
                values[static_cast<std::size_t>(i) * FEATURE_DIM + d] =
                    static_cast<float>(matrix[i][d]);
        CBoostingTree& tree = set.m_trees[k];
        tree.m_bTrained = tree.Train(1, n, FEATURE_DIM, labels.data(), rows.data());
        allTrained = allTrained && tree.m_bTrained;
    }
    return allTrained;
}
