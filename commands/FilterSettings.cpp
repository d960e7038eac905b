/*
 * Describes the feature settings this program computes with, and tests a filter's contents against
 * them. The settings are read from freshly set up histogram and OCR objects rather than from a
 * second list, so a change there changes the description too. CheckFilterContents then refuses a
 * filter whose rows would not mean the same here.
 */
#include "FilterSettings.h"

#include "LearnerInputs.h"
#include "features/FeatureKind.h"
#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/ImageFeatures.h"
#include "features/LayoutFeatures.h"
#include "features/text/OcrSettings.h"
#include "features/text/TextFeatureVector.h"

namespace {

// Setup must run before the dimensions are read. The ranges are flattened as low, high per
// dimension, so two dimensions give two bin counts and four range values.
FilterHistogram Describe(CHistParam& param, int magnitude) {
    param.Setup();
    FilterHistogram histogram;
    for (int d = 0; d < param.m_nDims; ++d) {
        histogram.bins.push_back(param.m_nBins[d]);
        histogram.ranges.push_back(param.m_ranges[d].nLow);
        histogram.ranges.push_back(param.m_ranges[d].nHigh);
    }
    histogram.magnitude = magnitude;
    return histogram;
}

}  // namespace

FilterFeatures CurrentFilterFeatures(const LearnerSpec& spec) {
    FilterFeatures features;
    features.featureDim = FEATURE_DIM;
    CHistNRG2D colour;
    features.colour = Describe(colour, 0);
    CHistEdge gradient(kEdgeMagnitudeThreshold);
    features.gradient = Describe(gradient, gradient.m_nMagThreshold);
    // Layout and text fields keep their defaults for a learner without those kinds, so a change of
    // the OCR settings does not touch a filter that reads no text.
    if (spec.HasKind("layout")) features.layoutDim = kLayoutDim;
    if (spec.ReadsText()) {
        const COcrSettings ocr;
        features.textDim = kTextFeatureDim;
        features.textLanguage = ocr.m_strLanguage;
        features.textMaxSide = ocr.m_nMaxSide;
        features.textDeadlineMs = ocr.m_nDeadlineMs;
        features.wordVocabulary = kWordScoreVocabulary;
    }
    return features;
}

// The learner is parsed first because the expected settings and row length depend on it. `spec` is
// written after the last test, so a refused filter leaves it as it was.
std::string CheckFilterContents(const FilterContents& contents, LearnerSpec& spec) {
    std::string error;
    const auto parsed = ParseLearner(contents.learner, error);
    if (!parsed) return "its learner is unknown here: " + error;
    if (contents.features != CurrentFilterFeatures(*parsed))
        return "it was made with feature settings this program does not compute";
    if (contents.dim != LearnerRowDim(*parsed))
        return "its rows have " + std::to_string(contents.dim) + " values; learner " +
               parsed->strName + " here has " + std::to_string(LearnerRowDim(*parsed));
    // Both mismatches are refused: a text learner without word scores, and word scores with a
    // learner that has no column for them.
    if (parsed->ReadsText() != contents.words.has_value())
        return parsed->ReadsText() ? "it has no word scores for its text learner"
                                   : "it has word scores but its learner reads no text";
    spec = *parsed;
    return {};
}
