#pragma once
#include <opencv2/core.hpp>

#include "features/ImageFeatures.h"

class CSampleSet;

// Classifies an image with both trees: +1 (spam) only when both positive probabilities exceed
// 0.5, else -1. positive[kind] receives each tree's positive probability. When
// bWriteTestFeature is set, both feature vectors are appended to the test feature files
// under the set's current image index.
float ClassifyImage(CSampleSet& set, const cv::Mat& image, bool bWriteTestFeature,
                    float positive[2]);

// The same from feature vectors already computed for the image; scores, when given, receives
// each tree's unclamped score (CBoostingTree::PredictWithScore).
float ClassifyFeatures(CSampleSet& set, const ImageFeatures& features, bool bWriteTestFeature,
                       float positive[2], double* scores = nullptr);
