// What the workbench holds between commands belongs to one sample set: the classifier trained
// on it, and the results of evaluating it. Here is where that is recorded and forgotten.
#include "CommandTable.h"
#include "Workbench.h"
#include "platform/TimeStamp.h"
#include "sampleset/ZorvDoc.h"

std::string CWorkbench::DescribeClassifier() const {
    return m_provenance.Describe(m_policy, m_trained.threshold);
}

std::string CWorkbench::StaleClassifier() const {
    return StaleReason(m_provenance, m_doc.m_sampleSet);
}

std::string CWorkbench::Refusal(Command command) const {
    const CommandEntry* entry = FindCommand(command);
    if (entry == nullptr || entry->stage != Stage::kClassifier) return {};
    if (std::string stale = StaleClassifier(); !stale.empty()) return stale;
    if (command == Command::kExportFilter && !m_bFoldExportConfirmed)
        return FoldExportRefusal(m_provenance);
    return {};
}

void CWorkbench::NoteTraining(TrainingProvenance::Source source, int fold) {
    const CSampleSet& set = m_doc.m_sampleSet;
    TrainingProvenance trained;
    trained.source = source;
    trained.set = SampleSetName(set);
    trained.images = set.m_nImages;
    trained.fingerprint = SampleSetFingerprint(set, set.m_nImages);
    trained.fold = fold;
    trained.folds = source == TrainingProvenance::Source::kFold ? m_settings.nFolds : 0;
    for (const int sample : set.m_featureSamples) {
        const int label = set.GetLabel(sample);
        trained.spam += label > 0;
        trained.normal += label < 0;
    }
    trained.when = zv::UtcNowIso();
    m_provenance = std::move(trained);
    // The trees are this run's now, whatever filter file they were read from.
    m_pFilterTraining.reset();
    m_bFoldExportConfirmed = false;
}

void CWorkbench::ForgetTrained(bool bSetChanged) {
    // A filter file was never trained on this set: it decides on any.
    if (m_provenance.source != TrainingProvenance::Source::kFilter) {
        m_trained = {};
        m_provenance = {};
        m_flags.m_bClassifierReady = false;
    }
    m_bFoldExportConfirmed = false;
    m_lastEvaluation = {};
    m_lastComparison = {};
    m_bComparedLast = false;
    m_lastFolder = {};
    m_lastFamilies.clear();
    m_flags.m_bEvaluated = false;
    ++m_nResultsGeneration;
    if (!bSetChanged) return;
    m_flags.m_bSamplesLoaded = false;
    m_flags.m_bTrainingSetReady = false;
    m_flags.m_bTrainFeaturesReady = false;
}
