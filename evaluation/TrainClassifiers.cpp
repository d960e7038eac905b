/*
 * Gathers the sample set's feature rows and labels into flat arrays for the tree learner, and
 * warns when either class has few examples. Both functions walk m_featureSamples and take each
 * label through GetLabel, so training and warning see the same samples. Row i of m_features[k]
 * must belong to entry i of m_featureSamples.
 */
#include "TrainClassifiers.h"

#include <string>
#include <vector>

#include "platform/StringFormat.h"

#include "classifier/TreesLearner.h"
#include "sampleset/SampleSet.h"

bool TrainClassifiers(CSampleSet& set) {
    const int n = static_cast<int>(set.m_featureSamples.size());
    std::vector<int> labels(n);
    for (int i = 0; i < n; ++i) labels[i] = set.GetLabel(set.m_featureSamples[i]);

    // Row i: the colour row, then the gradient row, in single precision as the trees take them.
    constexpr int kDim = kFeatureKinds * FEATURE_DIM;
    std::vector<float> values(static_cast<std::size_t>(n) * kDim);
    // These pointers lead into values, which therefore must not be resized before Train returns.
    std::vector<const float*> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float* row = values.data() + static_cast<std::size_t>(i) * kDim;
        for (int k = 0; k < kFeatureKinds; ++k)
            for (int d = 0; d < FEATURE_DIM; ++d)
                row[k * FEATURE_DIM + d] = static_cast<float>(set.m_features[k][i][d]);
        rows[i] = row;
    }
    CTreesLearner learner(set.m_trees, TreesRule::kBoth, set.Settings().nJobs);
    return learner.Train(n, kDim, rows.data(), labels.data());
}

std::optional<std::string> SmallTrainingSetWarning(const CSampleSet& set) {
    int spam = 0, normal = 0;
    for (const int sample : set.m_featureSamples) {
        const int label = set.GetLabel(sample);
        spam += label > 0;
        normal += label < 0;
    }
    // Both classes must reach the limit: 25 spam and 12 normal images still warn, and samples
    // labelled 0 count for neither.
    if (spam >= kFewTrainingImages && normal >= kFewTrainingImages) return std::nullopt;
    return zv::StrPrintf("Warning: the training set holds %d spam and %d normal images; with "
                         "fewer than %d of a class the classifier learns little and its "
                         "results vary much from set to set.",
                         spam, normal, kFewTrainingImages);
}
