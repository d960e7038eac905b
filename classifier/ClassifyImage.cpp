#include "ClassifyImage.h"

#include "sampleset/SampleSet.h"

namespace {

float ClassifyKind(CSampleSet& set, const std::vector<double>& vector, FeatureKind kind,
                   bool bWriteTestFeature) {
    // The tree takes floats; a vector shorter than the dimension is padded with zeros.
    float values[FEATURE_DIM];
    for (int i = 0; i < FEATURE_DIM; ++i)
        values[i] = i < static_cast<int>(vector.size()) ? static_cast<float>(vector[i]) : 0.0f;
    float positive = 0.0f, negative = 0.0f;
    set.m_trees[kind].Predict(1, FEATURE_DIM, values, positive, negative, false);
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
                       float positive[2]) {
    positive[kColorFeature] =
        ClassifyKind(set, features[kColorFeature], kColorFeature, bWriteTestFeature);
    positive[kGradientFeature] =
        ClassifyKind(set, features[kGradientFeature], kGradientFeature, bWriteTestFeature);
    return (positive[kColorFeature] > 0.5f && positive[kGradientFeature] > 0.5f) ? 1.0f : -1.0f;
}
