/*
 * Labels an image +1 or -1 by asking one boosted tree per feature kind, colour and gradient, and
 * requiring both to agree; a caller that already holds the features skips the step that computes
 * them.
 */
#include "ClassifyImage.h"

#include "sampleset/SampleSet.h"

namespace {

float ClassifyKind(CSampleSet& set, const std::vector<double>& vector, FeatureKind kind,
                   bool bWriteTestFeature, double& score) {
    // The tree takes floats; a vector shorter than the dimension is padded with zeros.
    float values[FEATURE_DIM];
    // A vector longer than FEATURE_DIM is cut, so the tree and the test record see its leading
    // values only.
    for (int i = 0; i < FEATURE_DIM; ++i)
        values[i] = i < static_cast<int>(vector.size()) ? static_cast<float>(vector[i]) : 0.0f;
    float positive = 0.0f, negative = 0.0f;
    set.m_trees[kind].PredictWithScore(FEATURE_DIM, values, positive, negative, score);
    if (bWriteTestFeature) AppendTestFeatureRecord(set.m_nCurrentImage, set, values, kind);
    return positive;
}

}  // namespace

float ClassifyImage(CSampleSet& set, const cv::Mat& image, bool bWriteTestFeature,
                    float positive[2]) {
    return ClassifyFeatures(
        set, ComputeImageFeatures(set.m_pColorHist.get(), set.m_pEdgeHist.get(), image),
        bWriteTestFeature, positive);
}

float ClassifyFeatures(CSampleSet& set, const ImageFeatures& features, bool bWriteTestFeature,
                       float positive[2], double* scores) {
    // Takes the scores when the caller passes null, since ClassifyKind writes through a reference.
    double kept[2] = {0.0, 0.0};
    double* out = scores != nullptr ? scores : kept;
    positive[kColorFeature] = ClassifyKind(set, features[kColorFeature], kColorFeature,
                                           bWriteTestFeature, out[kColorFeature]);
    positive[kGradientFeature] = ClassifyKind(set, features[kGradientFeature], kGradientFeature,
                                              bWriteTestFeature, out[kGradientFeature]);
    // Both comparisons are strict: 0.9 and 0.5 give -1, so a tree still at its initial 0.5
    // fractions rules out +1.
    return (positive[kColorFeature] > 0.5f && positive[kGradientFeature] > 0.5f) ? 1.0f : -1.0f;
}
