/*
 * Trains one boosting tree for each feature kind in use and reports whether all of them succeeded.
 * Labels and sample count are shared by the trees; each kind's double matrix is first turned into
 * one block of floats with a pointer to each row. Trees and their trained flags live in the sample
 * set, the float rows only for the duration of the call.
 */
#include "TrainClassifiers.h"

#include <array>
#include <vector>

#include "platform/ParallelJobs.h"
#include "sampleset/SampleSet.h"

namespace {

// A kind's rows in single precision, as the trees take them.
struct FloatRows {
    // rows points into values, so values must not be resized once rows is filled; a move keeps the
    // buffer and the pointers, a copy would not.
    std::vector<float> values;
    std::vector<const float*> rows;
};

FloatRows ToFloatRows(const std::vector<std::vector<double>>& matrix, int n) {
    FloatRows out;
    out.values.resize(static_cast<std::size_t>(n) * FEATURE_DIM);
    out.rows.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float* row = out.values.data() + static_cast<std::size_t>(i) * FEATURE_DIM;
        for (int d = 0; d < FEATURE_DIM; ++d) row[d] = static_cast<float>(matrix[i][d]);
        out.rows[i] = row;
    }
    return out;
}

}  // namespace

bool TrainClassifiers(CSampleSet& set) {
    const int n = static_cast<int>(set.m_featureSamples.size());
    std::vector<int> labels(n);
    for (int i = 0; i < n; ++i) labels[i] = set.GetLabel(set.m_featureSamples[i]);

    static const char* const kNames[kFeatureKinds] = {"Color", "Gradient"};
    for (int k = 0; k < kFeatureKinds; ++k)
        if (!set.m_trees[k].m_bTrained) set.m_trees[k].m_szName = kNames[k];

    // The trees write different files, so they train at once; within a tree, a node's two
    // subtrees take whatever threads are spare.
    const int kinds = std::min(set.m_nFeatureKinds, kFeatureKinds);
    zv::CJobSlots jobSlots(zv::ResolveJobCount(set.m_nJobs) - 1);
    std::array<FloatRows, kFeatureKinds> rows;
    auto train = [&](int k) {
        rows[k] = ToFloatRows(set.m_features[k], n);
        CBoostingTree& tree = set.m_trees[k];
        tree.SetJobSlots(&jobSlots);
        tree.m_bTrained = tree.Train(1, n, FEATURE_DIM, labels.data(), rows[k].rows.data());
        // jobSlots is local to this call, so the tree must not keep a pointer to it.
        tree.SetJobSlots(nullptr);
    };
    if (kinds == kFeatureKinds)
        zv::RunPair(
            &jobSlots, [&] { train(kColorFeature); }, [&] { train(kGradientFeature); });
    else
        for (int k = 0; k < kinds; ++k) train(k);

    bool allTrained = true;
    // Kinds beyond those in use are not asked.
    for (int k = 0; k < kinds; ++k) allTrained = allTrained && set.m_trees[k].m_bTrained;
    return allTrained;
}
