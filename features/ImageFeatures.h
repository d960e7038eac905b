#pragma once
#include <array>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "features/FeatureKind.h"

class CIntegralHist;

// The gradient magnitude below which a pixel is no edge for the gradient feature.
inline constexpr int kEdgeMagnitudeThreshold = 50;

// Both feature vectors of one image, indexed by FeatureKind, each at the length that
// MakeFeatureVector gives (FEATURE_DIM).
using ImageFeatures = std::array<std::vector<double>, kFeatureKinds>;

// A colour and a gradient accumulator of their own, so that every thread computing features
// needs one engine and shares nothing.
class CFeatureEngine {
  public:
    CFeatureEngine();
    ~CFeatureEngine();
    CFeatureEngine(const CFeatureEngine&) = delete;
    CFeatureEngine& operator=(const CFeatureEngine&) = delete;

    // The same vectors as the sample set's own accumulators give for this image.
    ImageFeatures Compute(const cv::Mat& image);

  private:
    std::unique_ptr<CIntegralHist> m_pColorHist;
    std::unique_ptr<CIntegralHist> m_pEdgeHist;
};

// Both vectors from a given pair of accumulators; a missing accumulator leaves its kind empty.
ImageFeatures ComputeImageFeatures(CIntegralHist* colorHist, CIntegralHist* edgeHist,
                                   const cv::Mat& image);
