#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DecisionPolicy.h"
#include "Provenance.h"
#include "RunSettings.h"
#include "StageFlags.h"
#include "TrainedLearner.h"
#include "platform/WorkFolder.h"
#include "report/Comparison.h"
#include "report/EvaluationRecord.h"

class CZorvDoc;
struct FilterTraining;

// What the last Classify Folder that ran found.
struct FolderScore {
    std::string file;             // name within the folder
    std::optional<double> score;  // none: not readable
    bool bSpam = false;
};
struct FolderSummary {
    std::string folder;
    int images = 0, spam = 0, normal = 0, unreadable = 0;
    std::string scoresFile;
    std::string writeError;  // why the scores file could not be written; empty when it was
    std::string decider;     // what decided (DescribeClassifier)
    std::vector<FolderScore> scores;  // in the order of the scores file
};

// What the last Test A Sample decided.
struct SampleVerdict {
    std::string path;
    bool bSpam = false;
    std::optional<double> score;  // the deciding learner's; none when it gave none
    std::string known;            // why the memory decided; empty when the learner did
};

// What a run holds between its commands: the document and its sample set, where the run
// writes, how far the pipeline has come, how it decides, the classifier it trained (with what it
// was trained on) and what its evaluations found. The workbench's commands act on it; what is
// trained and found belongs to the set, and goes with it (Forget).
class CSession {
  public:
    explicit CSession(CZorvDoc& document) : doc(document) {}
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // One line naming the classifier that decides ("no classifier trained" before any).
    std::string DescribeClassifier() const;
    // Why the trained classifier may not decide on the set loaded; empty when it may.
    std::string StaleClassifier() const;
    // The same for `command`: empty for a command that does not decide with the classifier.
    std::string StaleFor(Command command) const;
    // What has just been trained on the set's training images: the user's split, or fold
    // `fold` (from 1) of Cross Validation.
    void NoteTraining(TrainingProvenance::Source source, int fold = 0);
    // Another set, list or split: the classifier trained on the old one (not one read from a
    // filter file) and every result go. With `bSetChanged` the set's own stages fall too.
    void Forget(bool bSetChanged);

    CZorvDoc& doc;
    zv::CWorkFolder workFolder;
    zv::RunSettings settings;
    CStageFlags flags;
    DecisionPolicy policy;  // how images are decided: the learner and its threshold rule
    // The learner that decides, as last trained; one chosen after training is not trained
    // yet, and the next test trains it first.
    CTrainedLearner trained;
    TrainingProvenance provenance;  // what `trained` was trained on
    // What the filter in use was trained on; none when this run trained it.
    std::shared_ptr<const FilterTraining> filterTraining;
    std::string filterPath;  // the filter file read with --filter, which teaching rewrites
    bool bFoldExportConfirmed = false;

    CEvaluationRecord lastEvaluation;
    CComparison lastComparison;
    bool bComparedLast = false;  // the comparison came after the last evaluation
    FolderSummary lastFolder;
    SampleVerdict lastSample;
    std::vector<std::pair<std::string, int>> lastFamilies;
    // Rises whenever results are forgotten; read by the window's thread.
    std::atomic<int> resultsGeneration{0};
};
