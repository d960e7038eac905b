/*
 * Runs an image through a colour and a gradient histogram accumulator and cuts each result to a
 * feature vector. CFeatureEngine owns one such pair and passes it to ComputeImageFeatures, which
 * also serves callers with accumulators of their own.
 */
#include "features/ImageFeatures.h"

#include "features/FeatureVector.h"
#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"

CFeatureEngine::CFeatureEngine()
    : m_pColorHist(std::make_unique<CIntegralHist>(std::make_unique<CHistNRG2D>())),
      m_pEdgeHist(std::make_unique<CIntegralHist>(std::make_unique<CHistEdge>(kEdgeMagnitudeThreshold))) {}

// Defined here because the header only declares CIntegralHist, and unique_ptr needs the complete
// type to delete it.
CFeatureEngine::~CFeatureEngine() = default;

ImageFeatures CFeatureEngine::Compute(const cv::Mat& image) {
    return ComputeImageFeatures(m_pColorHist.get(), m_pEdgeHist.get(), image);
}

ImageFeatures ComputeImageFeatures(CIntegralHist* colorHist, CIntegralHist* edgeHist,
                                   const cv::Mat& image) {
    // Both vectors start empty, which is what a null accumulator leaves behind.
    ImageFeatures features;
    if (colorHist)
        features[kColorFeature] = MakeFeatureVector(colorHist->m_nBinCount, kColorFeature,
                                                    ComputeImageHistogram(*colorHist, image));
    if (edgeHist)
        features[kGradientFeature] = MakeFeatureVector(edgeHist->m_nBinCount, kGradientFeature,
                                                       ComputeImageHistogram(*edgeHist, image));
    // The colour vector is cut from all 1024 bins; kept for every sample, it must not keep
    // their room.
    for (auto& vector : features) vector.shrink_to_fit();
    return features;
}
