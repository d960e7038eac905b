#include "ClassifyImage.h"

#include "features/FeatureVector.h"
#include "features/IntegralHist.h"
#include "sampleset/SampleSet.h"

namespace {

float ClassifyKind(CSampleSet& set, CIntegralHist& hist, FeatureKind kind, const cv::Mat& image,
                   bool bWriteTestFeature) {
    float values[FEATURE_DIM];
    MakeFeatureVector(hist.m_nBinCount, kind, ComputeImageHistogram(hist, image), values);
    float positive = 0.0f, negative = 0.0f;
    set.m_trees[kind].Predict(1, FEATURE_DIM, values, positive, negative, false);
    if (bWriteTestFeature) AppendTestFeatureRecord(set.m_nCurrentImage, set, values, kind);
    return positive;
}

}  // namespace

float ClassifyImage(CSampleSet& set, const cv::Mat& image, bool bWriteTestFeature,
                    float positive[2]) {
    positive[kColorFeature] =
        ClassifyKind(set, *set.m_pColorHist, kColorFeature, image, bWriteTestFeature);
    positive[kGradientFeature] =
        ClassifyKind(set, *set.m_pEdgeHist, kGradientFeature, image, bWriteTestFeature);
    return (positive[kColorFeature] > 0.5f && positive[kGradientFeature] > 0.5f) ? 1.0f : -1.0f;
}
