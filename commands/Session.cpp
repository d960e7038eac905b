// What a run holds belongs to one sample set: the classifier trained on it, and the results of
// evaluating it. Here is where that is recorded and forgotten.
#include "Session.h"

#include "CommandTable.h"
#include "platform/TimeStamp.h"
#include "sampleset/ZorvDoc.h"

std::string CSession::DescribeClassifier() const {
    return provenance.Describe(policy, trained.threshold);
}

std::string CSession::StaleClassifier() const {
    return StaleReason(provenance, doc.m_sampleSet);
}

std::string CSession::StaleFor(Command command) const {
    const CommandEntry* entry = FindCommand(command);
    if (entry == nullptr || entry->stage != Stage::kClassifier) return {};
    return StaleClassifier();
}

void CSession::NoteTraining(TrainingProvenance::Source source, int fold) {
    const CSampleSet& set = doc.m_sampleSet;
    TrainingProvenance made;
    made.source = source;
    made.set = SampleSetName(set);
    made.images = set.Count();
    made.fingerprint = SampleSetFingerprint(set, set.Count());
    made.fold = fold;
    made.bAllImages = source == TrainingProvenance::Source::kSplit && set.TestIndices().empty();
    for (const int sample : set.FeatureSamples()) {
        const int label = set.GetLabel(sample);
        made.spam += label > 0;
        made.normal += label < 0;
    }
    made.when = zv::UtcNowIso();
    provenance = std::move(made);
    // The trees are this run's now, whatever filter file they were read from.
    filterTraining.reset();
    bFoldExportConfirmed = false;
}

void CSession::Forget(bool bSetChanged) {
    // A filter file was never trained on this set: it decides on any.
    if (provenance.source != TrainingProvenance::Source::kFilter) {
        trained = {};
        provenance = {};
        flags.m_bClassifierReady = false;
    }
    bFoldExportConfirmed = false;
    lastEvaluation = {};
    lastComparison = {};
    bComparedLast = false;
    lastFolder = {};
    lastSample = {};
    lastFamilies.clear();
    flags.m_bEvaluated = false;
    ++resultsGeneration;
    if (!bSetChanged) return;
    flags.m_bSamplesLoaded = false;
    flags.m_bTrainingSetReady = false;
    flags.m_bTrainFeaturesReady = false;
}
