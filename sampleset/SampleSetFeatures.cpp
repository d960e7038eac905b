/*
 * Fills the training feature matrices from the samples' kept features and writes feature records
 * to one text file per feature kind. ExtractTrainingFeatures builds m_features and
 * m_featureSamples together, and WriteTrainFeatureFiles later pairs row r with entry r of that
 * list, so extraction has to run first. Test records bypass the matrices and go straight to their
 * file.
 */
#include <cstdio>
#include <string>

#include "SampleSet.h"
#include "features/FeatureRecord.h"
#include "features/FeatureVector.h"
#include "features/IntegralHist.h"
#include "platform/WriteFailures.h"

namespace {

// The pattern must hold exactly one %c, which takes the letter of the kind.
std::string FeatureFileName(const char* pattern, int kind) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, FeatureLetter(kind));
    return name;
}

}  // namespace

void CSampleSet::ClearFeatures() {
    for (auto& matrix : m_features) matrix.clear();
    m_featureSamples.clear();
}

void CSampleSet::AppendFeatureRow(FeatureKind kind, const double* hist, int binCount) {
    m_features[kind].push_back(MakeFeatureVector(binCount, kind, hist));
}

void CSampleSet::ExtractTrainingFeatures(const std::function<void(int, int)>& progress) {
    ClearFeatures();
    const int total = static_cast<int>(m_trainIndices.size());
    int done = 0;
    // Decodes stale samples in parallel up front, so the loop below only copies kept vectors.
    EnsureFeatures(m_trainIndices);
    for (const int sample : m_trainIndices) {
        // Called before the sample is handled: three samples report 0, 1 and 2, and the call after
        // the loop reports 3.
        if (progress) progress(done++, total);
        // As if each image were loaded in turn: the last one that loads stays the current
        // image, and one that does not load leaves none.
        if (!IsLoaded(sample)) {
            DropCurrentImage();
            continue;
        }
        SetCurrentSample(sample);
        const ImageFeatures& features = GetFeatures(sample);
        for (int kind = 0; kind < kFeatureKinds; ++kind)
            if (!features[kind].empty()) m_features[kind].push_back(features[kind]);
        m_featureSamples.push_back(sample);
    }
    if (progress) progress(total, total);
}

void CSampleSet::WriteTrainFeatureFiles() const {
    for (int kind = 0; kind < m_nFeatureKinds; ++kind) {
        const std::string name = FeatureFileName("TrainFeature_%c.txt", kind);
        std::FILE* file = zv::OpenTextFile(WorkFile(name), "w", m_pWriteFailures);
        if (file == nullptr) continue;
        const auto& rows = m_features[kind];
        // The second bound leaves out rows without a recorded sample, since AppendFeatureRow adds
        // a row but no index.
        for (std::size_t r = 0; r < rows.size() && r < m_featureSamples.size(); ++r) {
            const int sample = m_featureSamples[r];
            WriteFeatureRecord(file, sample, GetLabel(sample), rows[r].data(),
                               static_cast<int>(rows[r].size()));
        }
        zv::CloseTextFile(file, name, m_pWriteFailures);
    }
}

void AppendTestFeatureRecord(int sample, const CSampleSet& set, const float* values,
                             FeatureKind kind) {
    const std::string name = FeatureFileName("TestFeature_%c.txt", kind);
    // Append mode keeps the records of earlier calls; values must hold FEATURE_DIM floats.
    std::FILE* file = zv::OpenTextFile(set.WorkFile(name), "a", set.m_pWriteFailures);
    if (file == nullptr) return;
    WriteFeatureRecord(file, sample, set.GetLabel(sample), values, FEATURE_DIM);
    zv::CloseTextFile(file, name, set.m_pWriteFailures);
}
