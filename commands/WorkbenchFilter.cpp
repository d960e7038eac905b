/*
 * Writes the session's trained learner to a filter file and brings learners back from such files.
 * Reading goes through ReadFilter, and UseTrainedLearner then makes the result the one that
 * decides, together with its policy and the ready flag. LoadFilter leaves it in place, while
 * WithFilter installs it for a single run over a folder and afterwards puts the earlier learner
 * back. CheckFilterFile reads a file without installing what it finds.
 */
#include "FilterLearner.h"
#include "FilterSettings.h"
#include "LearnerInputs.h"
#include "Workbench.h"
#include "features/text/WordScorer.h"
#include "filter/FilterFile.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"

namespace {

// Builds the provenance of a learner that came from a file out of the training record stored in
// that file, so the folder, counts and date are those of the original training and not of the
// sample set now open.
TrainingProvenance FilterProvenance(const std::string& path, const FilterTraining& training) {
    TrainingProvenance read;
    read.source = TrainingProvenance::Source::kFilter;
    read.filter = path;
    read.set = training.sampleFolder;
    read.spam = training.spam;
    read.normal = training.normal;
    read.when = training.date;
    return read;
}

}  // namespace

bool CWorkbench::ExportFilter(const std::string& path, std::string& error) {
    return Guarded("Export Filter", [&] { return RunExportFilter(path, error); });
}

// Collects the content prints of the samples that have features, split by the sign of their label.
// Samples without a print or with label 0 are left out.
ImageMemory CWorkbench::TrainingMemory(const std::string& date) const {
    const CSampleSet& set = m_doc.m_sampleSet;
    ImageMemory memory;
    for (const int sample : set.FeatureSamples()) {
        const auto& print = set.FeaturesOf(sample).contentPrint;
        const int label = set.GetLabel(sample);
        if (!print || label == 0) continue;
        (label > 0 ? memory.spam : memory.normal).push_back(*print);
    }
    // Must follow the loop: the sizes count the prints gathered, so 50 labelled samples of which 2
    // have no print are recorded as 48.
    memory.sources.push_back({"training", zv::PathToNarrow(set.Folder()),
                              static_cast<int>(memory.spam.size()),
                              static_cast<int>(memory.normal.size()), date});
    return memory;
}

// Gathers the filter's contents from the session and writes them. False with an empty error is
// possible when BeginCommand refuses, because error is first assigned after that.
bool CWorkbench::RunExportFilter(const std::string& path, std::string& error) {
    if (!BeginCommand(Command::kExportFilter)) return false;
    // The assignment also clears whatever text the caller's string held; an empty refusal means
    // the export may go on.
    if (error = Refusal(Command::kExportFilter); !error.empty()) return false;
    // Comes before the learner and the threshold are read, so that the file gets them as they
    // stand after this call.
    FollowMaxFalseBlock();
    if (!m_session.trained.learner) {
        error = "learner " + m_session.policy.learner.strName + " could not be trained; there is no filter";
        return false;
    }
    FilterContents contents;
    contents.learner = m_session.trained.spec.strName;
    contents.dim = LearnerRowDim(m_session.trained.spec);
    contents.features = CurrentFilterFeatures(m_session.trained.spec);
    contents.threshold = m_session.trained.threshold;
    // The share a threshold was chosen for is written only together with a threshold.
    contents.thresholdFor = m_session.trained.threshold ? m_session.trained.thresholdFor : std::nullopt;
    if (m_session.trained.words) contents.words = m_session.trained.words->Weights();
    if (m_session.filterTraining) {
        // A filter exported again keeps what it was trained on.
        contents.training = *m_session.filterTraining;
    } else {
        // What the training recorded when it ran.
        const TrainingProvenance& trained = m_session.provenance;
        contents.training.spam = trained.spam;
        contents.training.normal = trained.normal;
        contents.training.date = trained.when;
        contents.training.sampleFolder = zv::PathToNarrow(m_doc.m_sampleSet.Folder());
        contents.training.trainedOn = trained.SplitText();
    }
    // Memory that came with the learner wins. Otherwise it is built from the open sample set, but
    // not for a learner loaded from a filter, as that set need not be what the filter was trained
    // on.
    if (m_session.trained.memory) {
        contents.memory = *m_session.trained.memory;
    } else if (m_session.settings.bMemory && !m_session.filterTraining) {
        contents.memory = TrainingMemory(contents.training.date);
    }
    std::string reason;
    if (!WriteFilterFile(path, contents, *m_session.trained.learner, reason)) {
        error = "cannot write filter file " + path + ": " + reason;
        NoteWriteFailure();
        return false;
    }
    Log("Filter of learner " + contents.learner + " written to " + path);
    // Cleared only after a successful write, so a failed export leaves it as it was.
    m_session.bFoldExportConfirmed = false;
    return true;
}

// Common entry for reading a filter file. The trees pointer says where the trees of the filter go,
// and callers that must not disturb the sample set pass null. Callers dereference training as soon
// as a learner is returned, so a successful read has to set it.
std::optional<CTrainedLearner> CWorkbench::ReadFilter(
    const std::string& path, CTreesLearner::Trees* trees,
    std::shared_ptr<const FilterTraining>& training, std::string& error, FilterContents* read) {
    return ReadFilterLearner(
        path, trees, m_session.settings.nJobs, [this](std::string& reason) { return CheckTextKind(reason); },
        training, error, read);
}

bool CWorkbench::LoadFilter(const std::string& path, std::string& error) {
    return Guarded("Load Filter", [&] {
        // The trees of a trees filter become the sample set's, so that every command that
        // decides with them finds them where training leaves them.
        std::shared_ptr<const FilterTraining> training;
        std::optional<CTrainedLearner> loaded =
            ReadFilter(path, &m_doc.m_sampleSet.m_trees, training, error);
        // The learner, policy and provenance of the session are replaced only past this point, so
        // a file that cannot be read leaves them in force.
        if (!loaded) return false;
        UseTrainedLearner(std::move(*loaded));
        m_session.provenance = FilterProvenance(path, *training);
        m_session.filterTraining = training;
        m_session.filterPath = path;
        return true;
    });
}

bool CWorkbench::ClassifyFolderWithFilter(const std::string& folder, const std::string& filter,
                                          std::string& error) {
    return Guarded("Classify Folder", [&] {
        return WithFilter(filter, folder, error, [&] { return RunClassifyFolder(folder, error); });
    });
}

bool CWorkbench::TestFolderWithFilter(const std::string& folder, const std::string& filter,
                                      std::string& error) {
    return Guarded("Test Labelled Folder", [&] {
        return WithFilter(filter, folder, error, [&] { return RunTestFolder(folder, error); });
    });
}

// Reads the filter, installs it, calls run and returns its result. The read comes first, so a bad
// file ends the call before anything of the session has been moved away.
bool CWorkbench::WithFilter(const std::string& filter, const std::string& folder,
                            std::string& error, const std::function<bool()>& run) {
    std::shared_ptr<const FilterTraining> training;
    std::optional<CTrainedLearner> loaded = ReadFilter(filter, nullptr, training, error);
    if (!loaded) return false;
    // Without a sample set the folder decided on holds what the run writes.
    if (!m_session.flags.IsReached(Stage::kSampleSource) && !SetWorkFolder(folder, error))
        return false;
    // The filter decides for this folder only: what decided before comes back after,
    // whatever happens in between.
    struct Restore {
        // A reference, since the destructor writes the saved values back into the session. It runs
        // on a normal return and also when run throws.
        CSession& session;
        CTrainedLearner trained;
        DecisionPolicy policy;
        TrainingProvenance provenance;
        bool bReady;
        ~Restore() {
            session.trained = std::move(trained);
            session.policy = policy;
            session.provenance = provenance;
            session.flags.m_bClassifierReady = bReady;
        }
    } restore{m_session, std::move(m_session.trained), m_session.policy, m_session.provenance,
              m_session.flags.m_bClassifierReady};
    // Has to come before the next line, which moves the learner out of loaded.
    Log("Filter of learner " + loaded->spec.strName + " read from " + filter);
    // The session's own learner was moved into restore above, so this must fill the place before
    // anything decides.
    UseTrainedLearner(std::move(*loaded));
    m_session.provenance = FilterProvenance(filter, *training);
    return run();
}

// Performs the full read and keeps only whether it succeeded. Trees and learner are dropped, and
// the reason for a refusal is left in error.
bool CWorkbench::CheckFilterFile(const std::string& path, std::string& error) {
    std::shared_ptr<const FilterTraining> training;
    return ReadFilter(path, nullptr, training, error).has_value();
}

// The policy is copied from the learner before the learner is moved; in the other order it would
// be taken from a moved-from object.
void CWorkbench::UseTrainedLearner(CTrainedLearner trained) {
    m_session.policy = {trained.spec, trained.thresholdFor};
    m_session.trained = std::move(trained);
    m_session.flags.m_bClassifierReady = true;
}
