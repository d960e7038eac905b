#pragma once
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <memory>
#include <optional>

#include "StageFlags.h"
#include "mail/MailLimits.h"
#include "platform/LoaderOptions.h"
#include "commands/RunSettings.h"
#include "platform/WorkFolder.h"
#include "platform/WriteFailures.h"
#include "classifier/Learner.h"
#include "classifier/LearnerFolds.h"
#include "classifier/LearnerName.h"
#include "commands/DecisionPolicy.h"
#include "commands/Provenance.h"
#include "commands/Session.h"
#include "commands/TrainedLearner.h"
#include "report/Comparison.h"
#include "report/EvaluationRecord.h"
#include "evaluation/TestSetEvaluation.h"

class CZorvDoc;
class COutputLog;
namespace zv {
struct MailImage;
class CScratchFolder;
}
class ISampleListSink;
class IHistogramWindow;
class CTextFeatures;
class CWordScorer;
class CGroupedFolds;
#include "sampleset/SampleSplit.h"
struct COcrResult;
struct SampleFeatures;
struct FilterTraining;
struct FilterContents;

// Every workbench command, written once against the document, the log and the stage flags.
// The window's handlers and the command line are thin callers. A command that its stage does
// not enable is not carried out and returns false. The workbench owns what belongs to one
// run: the stage flags, the queue of failed writes, whether the log file has been restarted,
// the run's settings, and the work folder with its lock, where every output file goes. An exception that escapes a command's work is logged as an
// internal error and fails that command; it never leaves the command.
class CWorkbench {
  public:
    CWorkbench(CZorvDoc& doc, COutputLog& log);
    ~CWorkbench();
    CWorkbench(const CWorkbench&) = delete;
    CWorkbench& operator=(const CWorkbench&) = delete;

    void SetListSink(ISampleListSink* lists) { m_pLists = lists; }
    void SetHistogramWindow(IHistogramWindow* window) { m_pHistogramWindow = window; }
    // Threads for loading, feature extraction, evaluation and training (RunSettings::nJobs).
    void SetJobCount(int jobs) { m_session.settings.nJobs = jobs; }
    int GetJobCount() const { return m_session.settings.nJobs; }
    // How images are loaded in this run (the pixel limit); the default unless set.
    void SetLoaderOptions(const zv::LoaderOptions& options) { m_session.settings.loader = options; }
    const zv::LoaderOptions& GetLoaderOptions() const { return m_session.settings.loader; }
    // The run's settings, which the document's sample set reads too.
    const zv::RunSettings& GetSettings() const { return m_session.settings; }

    // Called with (done, total) at the counting points of the long commands: images loaded,
    // features extracted, images tested, folds of the cross-validation.
    using Progress = std::function<void(int done, int total)>;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // What the progress counts from now on, so that a front end can name it ("Cross
    // Validation: 2 of 5 folds", "Reading image text: 120 of 3000"), and whether a stop request
    // is honoured meanwhile. A command starts in the phase of its entry in the command table;
    // reading the text of images is a phase of its own, stoppable in any command, after which
    // the command's phase comes back with its last count. Called on the command's thread; the
    // command line sets no listener.
    struct ProgressPhase {
        std::string strName;  // empty: nothing that is counted
        std::string strUnit;  // what is counted, plural ("folds"); empty when the name says it
        bool bStoppable = false;
    };
    using PhaseListener = std::function<void(const ProgressPhase& phase)>;
    void SetPhaseListener(PhaseListener listener) { m_phaseListener = std::move(listener); }
    // Asks a running Load Sample Set, Cross Validation or Compare Classifiers, or the text
    // reading of any command, to stop at its next image or fold; the window's Cancel and its
    // closing use it. Any thread may call it. The request belongs to the run in progress:
    // every command clears it when it starts.
    void RequestStop() { m_bStopRequested = true; }
    bool IsStopRequested() const { return m_bStopRequested; }

    // Refreshes the flag of an evaluation having run, then applies the stage rules.
    bool IsEnabled(Command command);
    const CStageFlags& GetFlags() const { return m_session.flags; }

    // Open Sample Set with the file the user chose: its folder and "*" + its extension become
    // folder and pattern, and the folder becomes the work folder. False, with nothing changed
    // and the reason in `error`, when another run holds that folder.
    bool OpenSampleSet(const std::string& chosenFile, std::string* error = nullptr);
    // The same with an explicit folder and pattern; the work folder is left alone.
    bool ChooseSampleFolder(const std::string& folder, const std::string& pattern);

    // Makes `folder` the work folder, where every output file goes, and locks it; false with
    // the reason, nothing changed, when another run holds it. Open Sample Set does it itself.
    // `bShared`: for a run that only classifies mail with a filter, which writes nothing but its
    // own scratch files and log lines; such runs share the folder (CWorkFolder::Set).
    bool SetWorkFolder(const std::string& folder, std::string& error, bool bShared = false);
    const zv::CWorkFolder& GetWorkFolder() const { return m_session.workFolder; }

    bool NewDocument();
    // Leaves the chosen sample folder and empties the set, so that a document can be read in
    // its place (Import Mail opens the one it wrote).
    bool CloseSampleFolder();
    // Reads the document; its files go to `workFolder`, made the work folder first when given
    // (as by SetWorkFolder), else to the work folder set before.
    bool OpenDocument(const std::string& path, std::string& error,
                      const std::string& workFolder = {});
    bool SaveDocument(const std::string& path, std::string& error);
    // A label edit: sample's new label (1 spam, -1 normal, 0 none); the document is marked
    // modified when the label changes. False when the sample is out of range or unchanged.
    bool SetSampleLabel(int sample, int label);

    bool LoadSampleSet();
    bool CreateTrainingSet();
    // Every labelled image trains (bAll) and none tests, for a filter made of them all; else
    // the usual halves.
    bool CreateTrainingSet(bool bAll);
    bool ExtractTrainFeature();
    bool ExtractFeature();
    bool TrainClassifier();
    // Test A Sample on an image file; false (and nothing logged) when it cannot be decoded,
    // with the reason in `reason` when given.
    bool TestSample(const std::string& path, std::string* reason = nullptr);
    // What the last Test A Sample decided.
    using SampleVerdict = ::SampleVerdict;
    const SampleVerdict& GetLastSampleVerdict() const { return m_session.lastSample; }
    bool TestAllSamples();
    bool CrossValidation();

    // The learner that decides in Test A Sample, Test All Samples and Cross Validation
    // ("trees", the two trees' rule, by default), and the share of normal training images
    // it may block (none: its default threshold). Any other choice is trained by Train
    // Classifier and every fold beside the trees, and named in the log with its threshold.
    bool SetLearner(const std::string& name, std::string& error);
    const LearnerSpec& GetLearner() const { return m_session.policy.learner; }
    const DecisionPolicy& GetPolicy() const { return m_session.policy; }
    void SetMaxFalseBlock(std::optional<double> rate) { m_session.policy.maxFalseBlock = rate; }

    // What the trained classifier was trained on; none trained when its source is kNone.
    const TrainingProvenance& GetProvenance() const { return m_session.provenance; }
    // One line naming the classifier that decides: learner, rule and threshold, and what it
    // was trained on ("no classifier trained" before any).
    std::string DescribeClassifier() const { return m_session.DescribeClassifier(); }
    // Why `command`, enabled by its stage, still may not run on what is loaded: a classifier
    // of another sample set (the command is then disabled too), or the export of one fold's
    // classifier of Cross Validation not confirmed. Empty when it may run.
    std::string Refusal(Command command) const;
    // The next Export Filter may write the classifier of a fold (the user was asked), or no
    // longer (the user cancelled before it ran).
    void ConfirmFoldExport(bool bConfirmed = true) { m_session.bFoldExportConfirmed = bConfirmed; }
    // Rises whenever the results of an evaluation, comparison or classified folder are
    // forgotten because the set or its split changed; a front end clears what it shows then.
    int GetResultsGeneration() const { return m_session.resultsGeneration; }
    // With a filter: Test Labelled Folder sets the filter's threshold so that at most this
    // share of the folder's normal images is blocked, the model unchanged, for Export Filter.
    void SetFolderMaxFalseBlock(std::optional<double> rate) { m_folderMaxFalseBlock = rate; }
    // How Cross Validation and Compare Classifiers make their folds (positional by default).
    void SetFoldKind(zv::FoldKind kind) { m_session.settings.folds = kind; }
    // Whether Export Filter writes the training images' prints as the filter's memory.
    void SetMemory(bool bMemory) { m_session.settings.bMemory = bMemory; }
    // The files Classify Folder and Test Labelled Folder take (RunSettings::folderPattern).
    void SetFolderPattern(std::string pattern) { m_session.settings.folderPattern = std::move(pattern); }
    // Whether a learner that reads the text in images can run here; when not, `error` says
    // what to install. Loads the OCR engine once to find out.
    bool CheckTextKind(std::string& error);
    // The words in an image file, with boxes and confidences, through the OCR cache of the
    // work folder (read by the engine when not cached yet), in the phase of reading text; logs
    // nothing and leaves the stage flags alone. False with `error` when the kind is
    // unavailable, the file cannot be read or the reading was stopped.
    bool ReadImageText(const std::string& path, COcrResult& words, std::string& error);
    // The threshold in use; none while the learner's default applies.
    std::optional<double> GetThreshold() const { return m_session.trained.threshold; }

    // Compare Classifiers: each learner on the folds of Cross Validation, one table.
    // Needs a loaded set; false with the reason in `error` for an unknown learner name.
    bool CompareClassifiers(const std::vector<std::string>& learners, std::string& error);
    const CComparison& GetLastComparison() const { return m_session.lastComparison; }
    // Whether Compare Classifiers came after the last Test All Samples or Cross Validation.
    bool WasComparedLast() const { return m_session.bComparedLast; }

    // Classify Folder: every image of `folder` that matches the sample pattern, scored by the
    // trained classifier (the chosen learner at its threshold) on every core; the scores go to
    // "FolderScores.csv" in the work folder (file,score,decision) and the log gets one summary
    // line. Needs a trained classifier; false with the reason in `error` when the folder
    // cannot be read.
    bool ClassifyFolder(const std::string& folder, std::string& error);
    // What the last Classify Folder that ran found.
    using FolderScore = ::FolderScore;
    using FolderSummary = ::FolderSummary;
    const FolderSummary& GetLastFolderSummary() const { return m_session.lastFolder; }
    // Classify Folder with the filter in `filter` deciding instead; the trained learner stays.
    bool ClassifyFolderWithFilter(const std::string& folder, const std::string& filter,
                                  std::string& error);
    // Test Labelled Folder with the filter in `filter` deciding instead, as above.
    bool TestFolderWithFilter(const std::string& folder, const std::string& filter,
                              std::string& error);
    // Whether `path` is a filter file this program can decide with; false with the reason.
    bool CheckFilterFile(const std::string& path, std::string& error);

    // Export Filter: the trained learner with its threshold, feature settings, word scores and
    // a training summary in one file; needs a trained classifier.
    bool ExportFilter(const std::string& path, std::string& error);
    // Teach the filter read with --filter the images of a path as spam or normal: their prints
    // join its memory, and the file is written again.
    bool LearnSpam(const std::string& path, std::string& error);
    bool LearnNormal(const std::string& path, std::string& error);
    // The same for any filter file (the window's Teach Filter), at any stage.
    bool TeachFilter(const std::string& filter, const std::string& path, bool bSpam,
                     std::string& error);
    // Makes the filter in `path` the trained classifier, as if this run had trained it: no
    // sample set needed. False with the reason, nothing changed, for a file that cannot be
    // used.
    bool LoadFilter(const std::string& path, std::string& error);

    // Classify Mail: reads one message (a file, or standard input for "-"), scores each of
    // its images with the trained classifier and writes the message unchanged but for one
    // header line, X-Zorvane-Image-Spam, to the mail output (standard output unless set). A
    // message that cannot be classified still passes, with an error verdict and its reason on
    // standard error. False, with `error`, only when the input cannot be read or the output
    // cannot be written.
    bool ClassifyMail(const std::string& path, std::string& error);
    void SetMailOutput(std::FILE* out) { m_pMailOut = out; }
    // What judging one message may cost (parts, bytes, pixels, time).
    void SetMailLimits(const zv::MailLimits& limits) { m_mailLimits = limits; }
    const zv::MailLimits& GetMailLimits() const { return m_mailLimits; }
    // Test Labelled Folder: every image of `folder` that matches the sample pattern, scored as
    // by Classify Folder; the images labelled by their names are evaluated as Test All Samples
    // evaluates the testing set (its rate lines and the AUC of the deciding learner's scores),
    // the unlabelled ones scored but not counted. "FolderScores.csv" in the work folder gets
    // file,score,decision,label, and the evaluation becomes the last one (for the report and
    // the Results dock). False with the reason in `error` when the folder cannot be read or
    // holds no image.
    bool TestFolder(const std::string& folder, std::string& error);

    // What the last Test All Samples or Cross Validation saw of every tested sample.
    const CEvaluationRecord& GetLastEvaluation() const { return m_session.lastEvaluation; }
    // The near-duplicate family of each labelled sample (file name, family) as the last
    // grouped folds made them; empty when the last folds were positional.
    const std::vector<std::pair<std::string, int>>& GetLastFamilies() const {
        return m_session.lastFamilies;
    }

    // A file of the last Load Sample Set that was skipped, or kept although damaged.
    struct FileProblem {
        std::string name;
        std::string reason;
        bool bDamaged = false;  // kept: what decoded of it is used
    };
    const std::vector<FileProblem>& GetLoadProblems() const { return m_loadProblems; }
    // Why the last Load Sample Set found nothing to load (a folder that cannot be read, a
    // pattern that matches nothing); empty when it did.
    const std::string& GetLoadError() const { return m_strLoadError; }
    // Whether any file (model, feature, error set, log) failed to be written in this run; a
    // failure not reported yet (of the last log line, say) is logged now.
    bool HasWriteFailed();
    // Whether a command of this run has failed for a reason that fails the run: a file that
    // could not be written or read, nothing to evaluate, training without the data it needs,
    // samples of a document that are not beside it, an internal error. GetFailure says the
    // first such reason in a few words.
    bool HasFailed();
    const std::string& GetFailure() const { return m_strFailure; }
    // Samples that could not be read again after loading and were left out of Extract Train
    // Feature, Test All Samples or Cross Validation, or that a document names but its folder
    // does not hold: those gathered since the last call, each with why it is missing.
    std::vector<FileProblem> TakeMissingSamples();

  private:
    // Whether the command is enabled; if so, it starts a run of its own (no earlier stop
    // request applies to it).
    bool BeginCommand(Command command);
    // Runs one command's work; an exception that escapes it is logged and fails the command.
    bool Guarded(const char* command, const std::function<bool()>& work);
    // Records a reason that fails the run; the first one is kept.
    void Fail(const std::string& reason);
    bool RunOpenSampleSet(const std::string& chosenFile, std::string* error);
    bool RunOpenDocument(const std::string& path, std::string& error,
                         const std::string& workFolder);
    bool RunSaveDocument(const std::string& path, std::string& error);
    bool RunLoadSampleSet();
    bool RunCreateTrainingSet(bool bAll);
    bool RunExtractTrainFeature();
    bool RunExtractFeature();
    bool RunTrainClassifier();
    bool RunTestSample(const std::string& path, std::string* reason);
    bool RunTestAllSamples();
    bool RunCrossValidation();
    bool RunCompareClassifiers(const std::vector<std::string>& names, std::string& error);
    bool RunClassifyFolder(const std::string& folder, std::string& error);
    bool RunExportFilter(const std::string& path, std::string& error);
    bool RunTeachFilter(Command command, const std::string& filter, const std::string& path,
                        bool bSpam, std::string& error);
    // An image's prints in both frames: which one the filter's memory keeps is known once the
    // file is read again, just before it is written.
    struct TaughtPrint {
        ImagePrint picture, content;
    };
    static bool AddTaughtPrint(const cv::Mat& image, std::vector<TaughtPrint>& prints);
    // The prints of image files, of the images of a mailbox's messages; what gave none counted.
    void FilePrints(const std::vector<std::string>& files, std::vector<TaughtPrint>& prints,
                    int& skipped) const;
    bool MailPrints(const std::string& path, std::vector<TaughtPrint>& prints, int& skipped,
                    std::string& error) const;
    // Adds the prints to the filter file's memory and writes it again; false with the reason.
    bool TeachPrints(const std::string& filter, const std::string& path, bool bSpam,
                     const std::vector<TaughtPrint>& prints, int skipped, std::string& error);
    // The memory of the training images' prints, for Export Filter with --memory.
    ImageMemory TrainingMemory(const std::string& date) const;
    // A filter file as a trained learner; a trees learner reads its trees into `trees`, or
    // into trees of its own when none are given. Its training summary goes to `training`.
    std::optional<CTrainedLearner> ReadFilter(const std::string& path,
                                              CTreesLearner::Trees* trees,
                                              std::shared_ptr<const FilterTraining>& training,
                                              std::string& error,
                                              FilterContents* read = nullptr);
    // Runs `run` with the filter file deciding, then puts back what decided before.
    bool WithFilter(const std::string& filter, const std::string& folder, std::string& error,
                    const std::function<bool()>& run);
    // The trained learner and the choices that made it (learner, share), as one.
    void UseTrainedLearner(CTrainedLearner trained);
    bool RunTestFolder(const std::string& folder, std::string& error);
    // What the trained classifier made of one image of a folder.
    struct FolderAnswer {
        bool bLoaded = false;
        double score = 0.0;
        bool bSpam = false;
        std::array<float, 2> positive{};  // the trees' positive probabilities, when asked
        std::array<double, 2> treeScore{};
        ImageMemory::Match known = ImageMemory::Match::kNone;  // what the memory knew it as
        // "file,score,decision" of the folder's scores file, without the line end.
        std::string CsvRow(const std::string& name) const;
    };
    // The images of `folder` that the folder pattern takes (the run's own files left out) and
    // the trained classifier's answer on each, on every core; with `bTrees`, the trees' answers
    // too; `skipped` counts the other files. False with `error` when the folder cannot be read
    // or the text reading stopped.
    bool ScoreFolderImages(const std::string& folder, bool bTrees,
                           std::vector<std::string>& names, std::vector<FolderAnswer>& answers,
                           int& skipped, std::string& error);
    // ScoreFolderImages for `command`, which fails when the folder holds no image it takes.
    bool ScoreFolderOf(const char* command, const std::string& folder, bool bTrees,
                       std::vector<std::string>& names, std::vector<FolderAnswer>& answers,
                       int& skipped, std::string& error);
    // With a filter and a share for the folder: the threshold for at most that share of the
    // folder's normal images blocked, and the answers decided by it. False with the reason.
    bool ChooseFolderThreshold(const std::string& folder, const std::vector<std::string>& names,
                               std::vector<FolderAnswer>& answers, std::string& error);
    // "Skipped 2 files of DIR that ..." when files were left out; empty when none.
    std::string SkippedFilesLine(const std::string& folder, int skipped) const;
    // What the folder pattern takes, for the log: "*.jpg", or the loader's formats.
    std::string FolderPatternText() const;
    // Writes the folder's scores to "FolderScores.csv" in the work folder, giving its path and
    // the reason when it could not be written; returns the end of the command's log line,
    // which says where the scores went.
    std::string WriteFolderScores(const std::string& csv, std::string& path,
                                  std::string& writeError);
    // With grouped folds asked for, the families of the labelled samples placed in folds,
    // with a log line that counts them; none for positional folds.
    std::unique_ptr<CGroupedFolds> PlanGroupedFolds();
    // Fold `fold` of m_session.settings.nFolds as a value: by `grouped`'s families when given, else
    // positionally; the set's own split is left alone.
    SampleSplit SampleFold(const CGroupedFolds* grouped, int fold) const;
    // Makes that fold the set's split (Cross Validation leaves its last one behind).
    void SplitFold(const CGroupedFolds* grouped, int fold, SplitCounts& counts);
    // Logs how many of `samples` could not be read again and were left out, keeps their
    // names, and returns that count.
    int ReportUnreadable(const std::vector<int>& samples, const char* step);
    // Logs that an evaluation tested no image and fails the run.
    void ReportNothingEvaluated(bool bNoTestingImages);
    void Log(const std::string& text, bool bNewLine = true);
    // Logs each file's first write failure once per run.
    void LogWriteFailures();
    // Marks the run as failed by a file that could not be written.
    void NoteWriteFailure();
    // Logs what the trees have to say about their files.
    void LogTreeReports();
    bool TrainTrees();
    void LoadFromFolder();
    void ReportDocument();
    // Logs the samples of a read document that its folder does not hold.
    void ReportMissingDocumentSamples();
    void FillTrainingList();
    void FillErrorList();
    void ReportProgress(int done, int total);
    // Announces what the progress counts from now on (see ProgressPhase).
    void SetProgressPhase(ProgressPhase phase);
    // Whether the trees decide by their rule at its own threshold, as always.
    bool IsDefaultDecision() const;
    // Trains the chosen learner on the training features (a learner of the trees' training
    // takes the trees as trained already), chooses its threshold and logs the line that names
    // both; `modelFile` non-empty saves the model there.
    void TrainLearner(const std::string& modelFile);
    // Sets the trained learner's threshold for the share of normal training images, from the
    // scores that models trained on one part of `rows` give the other part; false with the
    // reason when no scratch folder can be made.
    bool ChooseLearnerThreshold(const LearnerRows& rows, double share, std::string& error);
    // The share or the learner may change after training (the window's settings): the
    // threshold and the learner follow them before the trained classifier decides again.
    void FollowMaxFalseBlock();
    // The trained learner's decision on a sample: +1 spam, -1 normal.
    float Decide(const SampleFeatures& features) const;
    TreeDecider MakeDecider();
    // Who decides now, for the evaluation record: none for the trees by their rule.
    CDecidingLearner DecidingLearner() const;
    // Names the learner that decides, its threshold and how it was chosen, once after its
    // training; nothing while the trees decide by their rule.
    void LogDecidingLearner(const CDecidingLearner& decider);
    // The text features of `samples` that lack them, read through the cache in the work folder
    // on the run's threads with progress; only when `spec` asks for the kind. False with
    // `error` when the kind is unavailable or the run was stopped.
    bool EnsureTextFeatures(const LearnerSpec& spec, const std::vector<int>& samples,
                            std::string& error);
    // The text values and scoring words of image files, in order (empty for a file that was
    // not read); false as above.
    bool ComputeFileText(const std::vector<std::string>& paths,
                         std::vector<std::vector<double>>& values,
                         std::vector<std::vector<std::string>>& words, std::string& error);
    // The text reader for the current work folder, made on first use.
    CTextFeatures* TextReader(std::string& error);
    // Logs, once per reader, that its cache could not keep what was read.
    void LogOcrCacheFailure();
    class CTextPhase;
    // The value of the mail header; empty with the reason when there is none to give.
    std::string MailVerdict(const std::string& message, std::string& reason);
    // The text values and words of one image of a message, read from a file in `scratch`,
    // made on first use: deliveries running at once never meet there.
    bool ReadMailImageText(const zv::MailImage& image,
                           std::unique_ptr<zv::CScratchFolder>& scratch, std::vector<double>& text,
                           std::vector<std::string>& words, std::string& why);

    CZorvDoc& m_doc;
    COutputLog& m_log;
    CSession m_session;  // the set, where it writes, how it decides, what it trained and found
    ISampleListSink* m_pLists = nullptr;
    IHistogramWindow* m_pHistogramWindow = nullptr;
    std::vector<FileProblem> m_loadProblems;
    std::string m_strLoadError;
    std::set<std::string> m_reportedWriteFailures;
    bool m_bWriteFailed = false;
    zv::CWriteFailures m_writeFailures;
    bool m_bLogStarted = false;
    int m_nFailures = 0;
    std::string m_strFailure;
    std::string m_strLastFailure;
    std::vector<FileProblem> m_missingSamples;
    Progress m_progress;
    PhaseListener m_phaseListener;
    ProgressPhase m_phase;
    std::pair<int, int> m_lastProgress{0, 0};  // (done, total) last reported in m_phase
    std::atomic<bool> m_bStopRequested{false};
    std::optional<double> m_folderMaxFalseBlock;
    std::unique_ptr<CTextFeatures> m_pText;
    std::string m_strTextWorkDir;  // the work folder m_pText caches in
    bool m_bOcrCacheFailureLogged = false;
    bool m_bTextChecked = false;   // the language data was found loadable
    std::FILE* m_pMailOut = stdout;
    zv::MailLimits m_mailLimits;
};
