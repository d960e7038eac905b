/*
 * Lays an image's feature vectors side by side in one float row, asks the tree learner for its
 * answers and turns them into a spam or normal verdict. The image entry point only computes the
 * features, then takes the same path as the feature one. Trees, histograms and the current image
 * index come from the sample set.
 */
#include "ClassifyImage.h"

#include "classifier/TreesLearner.h"
#include "sampleset/SampleSet.h"

namespace {

// The tree takes floats; a vector shorter than the dimension is padded with zeros.
void ToTreeRow(const std::vector<double>& vector, float* values) {
    for (int i = 0; i < FEATURE_DIM; ++i)
        values[i] = i < static_cast<int>(vector.size()) ? static_cast<float>(vector[i]) : 0.0f;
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
    // Kind k starts at k * FEATURE_DIM, the layout in which TrainClassifiers builds its training
    // rows.
    float row[kFeatureKinds * FEATURE_DIM];
    for (const int kind : {kColorFeature, kGradientFeature})
        ToTreeRow(features[kind], row + kind * FEATURE_DIM);
    const CTreesLearner trees(set.m_trees, TreesRule::kBoth);
    const CTreesLearner::TreeAnswers answers = trees.Answer(row);
    for (const int kind : {kColorFeature, kGradientFeature}) {
        positive[kind] = answers.positive[kind];
        if (scores != nullptr) scores[kind] = answers.score[kind];
        // The record is filed under m_nCurrentImage, so callers set it before calling.
        if (bWriteTestFeature)
            AppendTestFeatureRecord(set.m_nCurrentImage, set, row + kind * FEATURE_DIM,
                                    static_cast<FeatureKind>(kind));
    }
    return trees.Verdict(answers).bSpam ? 1.0f : -1.0f;
}
