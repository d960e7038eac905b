/*
 * Picks, trains and applies the learner that tells spam images from normal ones, compares several
 * learners on the cross-validation folds, and scores a folder of images. The state is shared
 * through m_session: policy says which learner is wanted and what share of normal images it may
 * block, and trained holds what was built for that. SetLearner empties trained, and
 * FollowMaxFalseBlock rebuilds it through TrainLearner, which asks ChooseLearnerThreshold for a
 * threshold when a share is set. Decide and MakeDecider read trained, so it has to match the
 * policy before they are used. The comparison works from its own rows and fold results and stores
 * them in lastComparison.
 */
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <system_error>

#include "FoldMemory.h"
#include "LearnerInputs.h"
#include "LearnerModel.h"
#include "Workbench.h"
#include "classifier/LearnerFolds.h"
#include "features/ImageFeatures.h"
#include "features/LayoutFeatures.h"
#include "features/text/WordScorer.h"
#include "outputlog/OutputLog.h"
#include "platform/DirectorySearch.h"
#include "platform/FileReplace.h"
#include "platform/ImageLoader.h"
#include "platform/ParallelJobs.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "report/ConfusionMatrix.h"
#include "report/RocCurve.h"
#include "report/ScoresCsv.h"
#include "sampleset/GroupedFolds.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

// The operating points of the comparison: at most 1 % and 2 % of normal images blocked.
const std::vector<double> kCompareRates = {0.01, 0.02};

// Joins the extra kinds in their given order, so learners with equal keys can share one row store.
// Kinds "a" and "b" give "+a+b"; a learner without extra kinds gives the empty key.
std::string KindsKey(const LearnerSpec& spec) {
    std::string key;
    for (const std::string& kind : spec.extraKinds) key += "+" + kind;
    return key;
}

}  // namespace

// The policy changes after both checks have passed, so a refused name leaves the earlier learner
// and its training in place.
bool CWorkbench::SetLearner(const std::string& name, std::string& error) {
    const auto spec = ParseLearner(name, error);
    if (!spec) return false;
    if (spec->ReadsText() && !CheckTextKind(error)) return false;
    m_session.policy.learner = *spec;
    // Chosen after training (the window): the trained classifier has no such learner yet.
    m_session.trained = {};
    return true;
}

bool CWorkbench::IsDefaultDecision() const {
    return m_session.policy.IsTreesRule();
}

// Does nothing while trained already fits the policy's learner and share. For a learner other than
// the trees' rule it retrains on the feature samples, without saving a model; if there are no such
// samples, trained is left as it was.
void CWorkbench::FollowMaxFalseBlock() {
    if (m_session.trained.IsFor(m_session.policy.learner, m_session.policy.maxFalseBlock)) return;
    if (IsDefaultDecision()) {
        // The trees as Train Classifier trained them, by their rule.
        m_session.trained = {};
        m_session.trained.spec = m_session.policy.learner;
        m_session.trained.learner = MakeLearner(m_session.policy.learner, {&m_doc.m_sampleSet.m_trees, m_session.settings.nJobs});
    } else if (!m_doc.m_sampleSet.FeatureSamples().empty()) {
        TrainLearner(std::string());
        // TrainLearner returns nothing; a null learner is how its failure shows here.
        if (m_session.trained.learner) LogDecidingLearner(DecidingLearner());
    }
}

// On failure trained.learner is left null, while spec and thresholdFor stay filled in. An empty
// modelFile trains without saving a model.
void CWorkbench::TrainLearner(const std::string& modelFile) {
    CSampleSet& set = m_doc.m_sampleSet;
    m_session.trained = {};
    m_session.trained.spec = m_session.policy.learner;
    m_session.trained.thresholdFor = m_session.policy.maxFalseBlock;
    // The text has to be in place before the rows are built from the samples' features.
    if (std::string error; !EnsureTextFeatures(m_session.policy.learner, set.FeatureSamples(), error)) {
        Log("Learner " + m_session.policy.learner.strName + " not trained: " + error);
        Fail(error);
        return;
    }
    CLearnerRowStore store = BuildLearnerRows(set, set.FeatureSamples(), m_session.policy.learner);
    const LearnerRows& rows = store.rows;
    const int n = static_cast<int>(rows.rows.size());
    if (store.words) {
        // The word score of every image to come is learnt from all the training images.
        std::vector<int> all(static_cast<std::size_t>(n));
        // These are row positions, not sample numbers: three rows give 0, 1, 2.
        for (int p = 0; p < n; ++p) all[static_cast<std::size_t>(p)] = p;
        m_session.trained.words = std::make_unique<CWordScorer>(
            CWordScorer::Fit(*store.words, rows.labels, all, kWordScoreVocabulary));
        // The scores go into the rows after the scorer is fitted and before Train reads the rows;
        // the scorer itself is kept in trained for later images.
        FillWordScores(store, *m_session.trained.words);
    }
    // If the learner's TrainingKey equals the default's, the || below counts it as trained without
    // calling Train, and it works with the set's trees handed over here.
    m_session.trained.learner = MakeLearner(m_session.policy.learner, {&set.m_trees, m_session.settings.nJobs});
    // Train Classifier and each fold have trained the trees already; only a rule may differ.
    const bool trained =
        TrainingKey(m_session.policy.learner) == TrainingKey(DefaultLearnerSpec()) ||
        m_session.trained.learner->Train(n, rows.dim, rows.rows.data(), rows.labels.data());
    if (std::string error; trained && m_session.policy.maxFalseBlock &&
                           !ChooseLearnerThreshold(rows, *m_session.policy.maxFalseBlock, error)) {
        // Without the threshold asked for, the learner would decide by its default one and ignore
        // the permitted share, so it is dropped together with its word scorer.
        m_session.trained.learner.reset();
        m_session.trained.words.reset();
        Log("Learner " + m_session.policy.learner.strName + " not trained: " + error);
        Fail(error);
        return;
    }
    const std::optional<double>& threshold = m_session.trained.threshold;
    std::string line = "Learner " + m_session.policy.learner.strName + ", threshold " +
                       (threshold ? zv::StrPrintf("%.6g", *threshold) : std::string("default"));
    // The share is a fraction: 0.01 is logged as 1 %.
    if (m_session.policy.maxFalseBlock)
        line += zv::StrPrintf(" (at most %.4g %% of normal training images blocked)",
                              *m_session.policy.maxFalseBlock * 100.0);
    if (!trained) {
        line += ": the learner could not be trained and calls every image normal";
        m_session.trained.learner.reset();
        m_session.trained.words.reset();
        // The last run's model beside new node files would pass for this training's.
        std::error_code ec;
        // The file name comes from the learner, not from modelFile, so an old model goes even when
        // this call was not asked to save one. The error code keeps a failed removal from
        // throwing, and its value is not looked at.
        fs::remove(m_session.workFolder.File(LearnerModelFileName(m_session.policy.learner)), ec);
        Log(line);
        Fail("the learner could not be trained");
        return;
    } else if (!modelFile.empty()) {
        std::string error;
        // A failed save does not undo the training: the learner stays in use for this session, and
        // the failure is noted and added to the log line.
        if (SaveLearnerModel(m_session.policy.learner, *m_session.trained.learner, m_session.trained.words.get(),
                             m_session.workFolder.File(modelFile), error)) {
            line += ", model " + modelFile;
        } else {
            NoteWriteFailure();
            line += "; " + error;
        }
    }
    Log(line);
}

// Each training image is scored by a model of an inner fold that did not train on it, and the
// threshold is picked from these scores. Scores from a model that had seen the images would look
// better separated than those of new images. On failure trained.threshold is not written.
bool CWorkbench::ChooseLearnerThreshold(const LearnerRows& rows, double share,
                                        std::string& error) {
    const auto scratch = m_session.workFolder.MakeScratch(error);
    if (!scratch) return false;
    // Scores of the training images from models that did not see them: inner folds.
    const std::vector<FoldSplit> inner = InnerFolds(rows.labels);
    // One learner goes in, so its results are at index 0 below. The empty list stands where the
    // comparison passes its rates: no thresholds are asked of this run.
    const FoldOutcome outcome = EvaluateOnFolds(
        {m_session.policy.learner}, [&](const LearnerSpec&) -> const LearnerRows& { return rows; }, inner, {},
        scratch->Path(), zv::ResolveJobCount(m_session.settings.nJobs));
    if (std::count(outcome.trained[0].begin(), outcome.trained[0].end(), false) > 0) {
        // Its default score would set the threshold.
        error = "the threshold cannot be chosen: a model of the inner folds could not be "
                "trained";
        return false;
    }
    const auto normal =
        std::count_if(rows.labels.begin(), rows.labels.end(), [](int label) { return label < 0; });
    // Only a warning, the threshold is still chosen. A share of 0.01 of 250 normal images is 2.5
    // and warns; 0.02 of 200 is 4 and does not.
    if (share * static_cast<double>(normal) < 3.0)
        Log(zv::StrPrintf("Warning: %.4g %% of %d normal training images is fewer than 3 images; "
                          "the threshold rests on too few of them to hold on new images.",
                          share * 100.0, static_cast<int>(normal)));
    std::vector<double> scores;
    std::vector<int> labels;
    for (std::size_t f = 0; f < inner.size(); ++f)
        for (std::size_t t = 0; t < inner[f].test.size(); ++t) {
            // Verdict t of fold f belongs to row inner[f].test[t], so scores and labels must be
            // appended in step.
            scores.push_back(outcome.verdicts[0][f][t].score);
            labels.push_back(rows.labels[inner[f].test[t]]);
        }
    m_session.trained.threshold = ChooseThreshold(scores, labels, share);
    return true;
}

float CWorkbench::Decide(const SampleFeatures& features) const {
    return m_session.trained.IsSpam(features) ? 1.0f : -1.0f;
}

// An empty result stands for the trees' rule. The name comes from the trained learner first,
// because that is the one deciding, and from the policy if none is set up. Share and threshold are
// filled in together, and only if a threshold was chosen.
CDecidingLearner CWorkbench::DecidingLearner() const {
    if (IsDefaultDecision()) return {};
    CDecidingLearner decider;
    decider.name = m_session.trained.spec.strName.empty() ? m_session.policy.learner.strName : m_session.trained.spec.strName;
    if (m_session.trained.threshold) {
        decider.share = m_session.trained.thresholdFor;
        decider.thresholds = {*m_session.trained.threshold};
    }
    return decider;
}

void CWorkbench::LogDecidingLearner(const CDecidingLearner& decider) {
    if (decider.IsTreesRule()) return;
    Log("Deciding learner " + decider.Name() + ": " + decider.RuleText());
}

// An empty decider is returned for the trees' rule. Otherwise the text of the test images is read
// up front, as the returned function merely looks features up. That function holds this workbench
// and reads m_session.trained at each call, so it must not outlive the workbench, and a later
// retraining changes its answers.
TreeDecider CWorkbench::MakeDecider() {
    if (IsDefaultDecision()) return {};
    if (std::string error;
        !EnsureTextFeatures(m_session.policy.learner, m_doc.m_sampleSet.TestIndices(), error)) {
        Log("Learner " + m_session.policy.learner.strName + ": " + error);
        Fail(error);
        // With the learner gone, the function below answers -1 for each image.
        m_session.trained.learner.reset();
        m_session.trained.words.reset();
    }
    return [this](SampleScore& s) {
        const SampleFeatures& features =
            m_doc.m_sampleSet.FeaturesOf(s.sample);
        if (!m_session.trained.learner) return -1.0f;  // untrained: every image normal, no score
        const ImageDecision decision = m_session.trained.Decide(features);
        s.learnerScore = decision.verdict.score;
        return decision.bSpam ? 1.0f : -1.0f;
    };
}

bool CWorkbench::CompareClassifiers(const std::vector<std::string>& names, std::string& error) {
    return Guarded("Compare Classifiers", [&] { return RunCompareClassifiers(names, error); });
}

// Names are checked before any image is decoded, so a bad one fails early. A stop by the user
// returns true, with lastComparison emptied; the error returns below do not write lastComparison.
bool CWorkbench::RunCompareClassifiers(const std::vector<std::string>& names,
                                       std::string& error) {
    if (!BeginCommand(Command::kCompareClassifiers)) return false;
    std::vector<LearnerSpec> specs;
    for (const std::string& name : names) {
        const auto spec = ParseLearner(name, error);
        if (!spec) return false;
        if (spec->ReadsText() && !CheckTextKind(error)) return false;
        // One row per learner: a name given twice would be a second row of the same figures.
        for (const LearnerSpec& earlier : specs)
            if (earlier.strName == spec->strName) {
                error = "learner " + name + " named twice";
                return false;
            }
        specs.push_back(*spec);
    }
    if (specs.empty()) {
        error = "no learner named";
        return false;
    }
    CSampleSet& set = m_doc.m_sampleSet;
    Log("");
    const int nFolds = m_session.settings.nFolds;
    Log(zv::StrPrintf("Compare classifiers on the %d folds of cross-validation", nFolds));
    const auto grouped = PlanGroupedFolds();
    const std::uint32_t start = zv::GetTickMs();

    // The folds of Cross Validation, as values: the set's own split stays the user's.
    std::vector<SampleSplit> sampleFolds;
    for (int f = 0; f < nFolds; ++f) sampleFolds.push_back(SampleFold(grouped.get(), f));

    // Every image decoded once; a sample that does not load takes part in no fold.
    std::vector<int> samples;
    for (const SampleSplit& fold : sampleFolds)
        samples.insert(samples.end(), fold.test.begin(), fold.test.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(samples.begin(), samples.end());
    samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
    set.EnsureFeatures(samples);
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [&](int s) { return !set.IsLoaded(s); }),
                  samples.end());
    // Folds name samples by number, the row stores by position in this list. Samples 3, 7, 9 get
    // positions 0, 1, 2, so a fold training on 3 and 9 becomes 0, 2. A training sample that is in
    // no test list has no position and drops out.
    std::map<int, int> position;
    for (std::size_t p = 0; p < samples.size(); ++p) position[samples[p]] = static_cast<int>(p);
    std::vector<FoldSplit> folds(sampleFolds.size());
    for (std::size_t f = 0; f < sampleFolds.size(); ++f) {
        // The count check matters: position[s] on an absent sample would insert it with value 0
        // and so point at the first row.
        for (const int s : sampleFolds[f].train)
            if (position.count(s)) folds[f].train.push_back(position[s]);
        for (const int s : sampleFolds[f].test)
            if (position.count(s)) folds[f].test.push_back(position[s]);
    }
    for (const LearnerSpec& spec : specs)
        if (!EnsureTextFeatures(spec, samples, error)) {
            Log("Comparison stopped: " + error);
            Fail(error);
            return false;
        }
    // Rows are built once per set of extra kinds. The map must hold every learner's key before the
    // evaluation, which takes references into it.
    std::map<std::string, CLearnerRowStore> stores;
    for (const LearnerSpec& spec : specs)
        if (!stores.count(KindsKey(spec)))
            stores[KindsKey(spec)] = BuildLearnerRows(set, samples, spec);

    const auto scratch = m_session.workFolder.MakeScratch(error);
    if (!scratch) {
        Log("Comparison stopped: " + error);
        Fail(error);
        return false;
    }
    // kCompareRates fixes the order of the thresholds: index 0 is the 1 % rate and index 1 the 2 %
    // rate.
    const FoldOutcome outcome = EvaluateOnFolds(
        specs,
        [&](const LearnerSpec& spec) -> const LearnerRows& { return stores[KindsKey(spec)].rows; },
        folds, kCompareRates, scratch->Path(), zv::ResolveJobCount(m_session.settings.nJobs),
        {[this](int done, int total) { ReportProgress(done, total); }, &m_bStopRequested});
    if (outcome.bStopped) {
        // Learners with folds left untrained would be ranked on part of the set: no table.
        Log(zv::StrPrintf("Compare Classifiers stopped after %d of %d trainings.",
                          outcome.trainingsDone, outcome.trainingsTotal));
        Log("");
        m_session.lastComparison = {};
        return true;
    }

    CComparison comparison;
    comparison.images = static_cast<int>(samples.size());
    for (std::size_t l = 0; l < specs.size(); ++l) {
        CompareRow row;
        row.learner = specs[l].strName;
        row.seconds = outcome.seconds[l];
        row.folds = static_cast<int>(folds.size());
        row.untrainedFolds = static_cast<int>(
            std::count(outcome.trained[l].begin(), outcome.trained[l].end(), false));
        // At the learner's own threshold, and at each fold's threshold for each rate.
        ConfusionMatrix atDefault;
        // The size, the loop over r and the At1 and At2 fields depend on kCompareRates having two
        // entries; a further rate needs changes in all of them.
        std::array<ConfusionMatrix, 2> atRate;
        // A fold without a threshold (an inner model that did not train) leaves no figure.
        bool thresholds = true;
        // One missing threshold, in one fold at one rate, leaves out the figures of both rates for
        // this learner. The atRate counts are still gathered below but then go unused.
        for (const auto& fold : outcome.thresholds[l])
            for (const auto& threshold : fold) thresholds = thresholds && threshold.has_value();
        for (std::size_t f = 0; f < folds.size(); ++f) {
            for (std::size_t t = 0; t < folds[f].test.size(); ++t) {
                const int label = stores[KindsKey(specs[l])].rows.labels[folds[f].test[t]];
                const LearnerVerdict& v = outcome.verdicts[l][f][t];
                atDefault.Add(label, v.bSpam);
                row.scores.push_back(static_cast<float>(v.score));
                row.spam.push_back(label > 0);
                for (std::size_t r = 0; r < 2; ++r)
                    atRate[r].Add(label, IsSpamVerdict(v, outcome.thresholds[l][f][r]));
            }
        }
        // The folds hold labelled images only.
        row.tested = atDefault.Tested();
        row.correct = atDefault.Correct();
        row.falsePositives = atDefault.normalBlocked;
        row.falseNegatives = atDefault.spamPassed;
        // The curve is taken from the row itself, so its scores and spam flags must be complete by
        // now.
        row.auc = CompareRowCurve(row).auc;
        if (thresholds) {
            // These figures come from test images that had no part in choosing the thresholds, so
            // the share of normal images blocked can turn out above 1 % or 2 %.
            row.caughtAt1 = Rate(atRate[0].spamBlocked, atRate[0].Spam());
            row.caughtAt2 = Rate(atRate[1].spamBlocked, atRate[1].Spam());
            row.fpAt1 = Rate(atRate[0].normalBlocked, atRate[0].Normal());
            row.fpAt2 = Rate(atRate[1].normalBlocked, atRate[1].Normal());
        }
        comparison.rows.push_back(std::move(row));
    }
    for (const std::string& line : ComparisonTableLines(comparison)) Log(line);
    if (m_session.settings.bMemory) {
        FoldMemoryCount memory;
        for (const SampleSplit& fold : sampleFolds) memory.AddFold(set, fold.train, fold.test);
        Log(memory.Line());
    }
    Log(zv::StrPrintf("Comparison of %d classifiers on %d images takes %7.3f second",
                      static_cast<int>(specs.size()), comparison.images,
                      zv::TickSeconds(start, zv::GetTickMs())));
    Log("");
    // Moved last, since the table and the closing log line still read it.
    m_session.lastComparison = std::move(comparison);
    return true;
}

bool CWorkbench::ClassifyFolder(const std::string& folder, std::string& error) {
    return Guarded("Classify Folder", [&] { return RunClassifyFolder(folder, error); });
}

bool CWorkbench::RunClassifyFolder(const std::string& folder, std::string& error) {
    if (!BeginCommand(Command::kClassifyFolder)) return false;
    // Comes before the scoring, so that the folder is judged by the learner and share now set in
    // the policy.
    FollowMaxFalseBlock();
    const std::uint32_t start = zv::GetTickMs();
    std::vector<std::string> names;
    std::vector<FolderAnswer> answers;
    int skipped = 0;
    if (!ScoreFolderOf("Classify Folder", folder, false, names, answers, skipped, error))
        return false;
    LogTreeReports();

    std::string csv = "file,score,decision\r\n";
    std::vector<FolderScore> scores;
    int spam = 0, normal = 0, unreadable = 0;
    // answers[i] belongs to names[i], and an image falls into exactly one count. Of 10 images with
    // 2 not readable and 3 spam, the counts are 3 spam, 5 normal and 2 unreadable.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FolderAnswer& a = answers[i];
        (a.bLoaded ? (a.bSpam ? spam : normal) : unreadable) += 1;
        // An unreadable image is stored without a score, so that it cannot pass for one that was
        // scored.
        scores.push_back({names[i], a.bLoaded ? std::optional<double>(a.score) : std::nullopt,
                          a.bSpam});
        csv += a.CsvRow(names[i]) + "\r\n";
    }
    std::string path, writeError;
    // A failed write does not fail the command: the answers are kept in lastFolder along with
    // writeError.
    const std::string where = WriteFolderScores(csv, path, writeError);
    m_session.lastFolder = {folder,     static_cast<int>(names.size()), spam, normal, unreadable, path,
                    writeError, DescribeClassifier(),          std::move(scores)};
    Log(zv::StrPrintf("Classified %d images of %s with %s in %7.3f seconds: %d spam, %d normal, "
                      "%d not readable; ",
                      static_cast<int>(names.size()), folder.c_str(), m_session.policy.learner.strName.c_str(),
                      zv::TickSeconds(start, zv::GetTickMs()), spam, normal, unreadable) +
        where);
    if (skipped > 0) Log(SkippedFilesLine(folder, skipped));
    return true;
}
