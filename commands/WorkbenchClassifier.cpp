/*
 * Trains the classifier on the current split and measures it on one image file, on the testing
 * set, or fold by fold. The commands share the document's sample set, whose split, features and
 * trees each step reads or replaces, and the session, which keeps the trained learner, its
 * provenance and the latest results. The two boosting trees are trained first; a chosen learner is
 * trained after them and then takes over the decision. Once a command has been carried out, a
 * failure is generally passed on through Fail and the log rather than through the return value.
 */
#include <array>
#include <filesystem>
#include <vector>

#include "FoldMemory.h"
#include "LearnerInputs.h"
#include "RateLine.h"
#include "Workbench.h"
#include "evaluation/ClassifyImage.h"
#include "evaluation/TestSetEvaluation.h"
#include "evaluation/TrainClassifiers.h"
#include "features/LayoutFeatures.h"
#include "outputlog/OutputLog.h"
#include "platform/ImageLoader.h"
#include "platform/StringFormat.h"
#include "platform/Tick.h"
#include "sampleset/GroupedFolds.h"
#include "classifier/TreesLearner.h"
#include "sampleset/ZorvDoc.h"

bool CWorkbench::TrainClassifier() {
    return Guarded("Train Classifier", [this] { return RunTrainClassifier(); });
}

// False means that the stage did not enable the command. A training that fails still returns true,
// because the command ran; its failure reaches the run through Fail, and the ready flag is not set
// on that path.
bool CWorkbench::RunTrainClassifier() {
    if (!BeginCommand(Command::kTrainClassifier)) return false;
    const std::uint32_t start = zv::GetTickMs();
    Log("Training boosting tree for both color and gradient features");
    Log("Please wait for a few seconds ......");
    CSampleSet& set = m_doc.m_sampleSet;
    if (!TrainTrees()) {
        // A failed write is looked for first, since it can stop the training of a perfectly good
        // set. The message blaming a missing class is reached only when no tree reports a failed
        // write and the set does have feature samples.
        bool bFiles = false;
        for (const CBoostingTree& tree : set.m_trees) bFiles = bFiles || tree.FileWriteFailed();
        Log(bFiles ? "Training failed: the classifier's model files could not be written."
            : set.FeatureSamples().empty()
                ? "Training failed: the training set has no images; create a training set "
                  "with labelled images first."
                : "Training failed: each boosting tree needs training images of both spam and "
                  "normal classes.");
        Fail(bFiles ? "a file could not be written" : "the classifier could not be trained");
        return true;
    }
    // Set only once the trees have trained, and before the chosen learner is tried, so the trees
    // count as a ready classifier even if that learner cannot be made.
    m_session.flags.m_bClassifierReady = true;
    m_session.NoteTraining(TrainingProvenance::Source::kSplit);
    Log(zv::StrPrintf("Classifier trained in %7.3lf seconds seconds",
                      zv::TickSeconds(start, zv::GetTickMs())));
    if (const auto warning = SmallTrainingSetWarning(set)) Log(*warning);
    // Must follow TrainTrees, because a learner of the trees' training takes them as already
    // trained. TrainLearner can leave no learner behind, hence the check before its line is
    // logged.
    if (!IsDefaultDecision()) {
        TrainLearner(LearnerModelFileName(m_session.policy.learner));
        if (m_session.trained.learner) LogDecidingLearner(DecidingLearner());
    }
    return true;
}

// The result tells only whether the trees trained. Write failures and the trees' own reports are
// recorded on both outcomes, so a caller that carries on after false, as Cross Validation does,
// loses none of them.
bool CWorkbench::TrainTrees() {
    const bool trained = TrainClassifiers(m_doc.m_sampleSet);
    for (const CBoostingTree& tree : m_doc.m_sampleSet.m_trees) {
        if (!tree.FileWriteFailed()) continue;
        NoteWriteFailure();
    }
    LogTreeReports();
    return trained;
}

void CWorkbench::LogTreeReports() {
    // Every report is about a model file that could not be written, removed or read: the
    // classifier did not answer as trained.
    for (CBoostingTree& tree : m_doc.m_sampleSet.m_trees) {
        for (const std::string& line : tree.TakeReports()) {
            Log(line);
            Fail("a model file could not be read or written");
        }
    }
}

bool CWorkbench::TestSample(const std::string& path, std::string* reason) {
    return Guarded("Test A Sample", [&] { return RunTestSample(path, reason); });
}

// Returns false before anything is stored in lastSample when the image cannot be decoded or its
// text cannot be read, so the previous verdict stays in place.
bool CWorkbench::RunTestSample(const std::string& path, std::string* reason) {
    if (!BeginCommand(Command::kTestSample)) return false;
    FollowMaxFalseBlock();
    const zv::LoadResult loaded = zv::LoadImageFile(path, m_session.settings.loader);
    // Copied before the check for an image, so the caller also receives whatever reason the loader
    // gives for a file that did yield one.
    if (reason != nullptr) *reason = loaded.reason;
    if (!loaded.HasImage()) return false;
    const cv::Mat& image = loaded.image;
    // The clock starts after decoding, so the logged time covers features, text reading and the
    // decision but not the loading of the file.
    const std::uint32_t start = zv::GetTickMs();
    float positive[2] = {0.0f, 0.0f};
    SampleFeatures features;
    CSampleSet& set = m_doc.m_sampleSet;
    features.values = ComputeImageFeatures(set.m_pColorHist.get(), set.m_pEdgeHist.get(), image);
    double treeScores[2] = {0.0, 0.0};
    float decision = ClassifyFeatures(set, features.values, false, positive, treeScores);
    // The score of the trees' joint rule, built from the probabilities and scores that
    // ClassifyFeatures has just filled in. It stands unless another learner decides below.
    std::optional<double> score =
        CTreesLearner(set.m_trees, TreesRule::kBoth)
            .Verdict({{positive[0], positive[1]}, {treeScores[0], treeScores[1]}})
            .score;
    if (!IsDefaultDecision()) {
        // The layout features take the file's size as well as its pixels. The error_code overload
        // keeps a file that has vanished since loading from throwing; its size then counts as 0.
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        features.layout = ComputeLayoutFeatures(image, ec ? 0 : static_cast<std::int64_t>(size));
        if (m_session.policy.learner.ReadsText()) {
            std::vector<std::vector<double>> text;
            std::vector<std::vector<std::string>> words;
            if (std::string error; !ComputeFileText({path}, text, words, error)) {
                if (reason != nullptr) *reason = error;
                return false;
            }
            // One path was passed and the results come back in the order of the paths, so the
            // first entry is this image's. It is empty when the file was not read.
            features.text = text.front();
            features.textWords = words.front();
        }
        decision = Decide(features);
        // The trees' score must not be shown beside another learner's decision. With no trained
        // learner the score stays empty.
        score.reset();
        if (m_session.trained.learner) score = m_session.trained.Score(features).score;
    }
    const char* known = "";
    // The memory has the last word: a match replaces the decision of the trees or the learner,
    // while the score is left as computed. An image scored as normal but matching known spam is
    // therefore reported as spam with its original score.
    if (m_session.trained.memory) {
        m_session.trained.PrintForMemory(image, features);
        const ImageMemory::Match match = m_session.trained.Recall(features);
        if (match != ImageMemory::Match::kNone) decision = match == ImageMemory::Match::kSpam ? 1.0f : -1.0f;
        if (match == ImageMemory::Match::kSpam) known = " (near-duplicate of known spam)";
        if (match == ImageMemory::Match::kNormal) known = " (near-duplicate of a known normal image)";
    }
    LogTreeReports();
    Log(zv::StrPrintf("Extract feature and classify in %5.3lf seconds seconds",
                      zv::TickSeconds(start, zv::GetTickMs())));
    const std::string name = std::filesystem::path(path).filename().string();
    Log(zv::StrPrintf("%s is classified as %s%s", name.c_str(),
                      decision > 0 ? "Spam image" : "Normal Image", known));
    m_session.lastSample = {path, decision > 0, score, known};
    return true;
}

bool CWorkbench::TestAllSamples() {
    return Guarded("Test All Samples", [this] { return RunTestAllSamples(); });
}

bool CWorkbench::RunTestAllSamples() {
    if (!BeginCommand(Command::kTestAllSamples)) return false;
    CSampleSet& set = m_doc.m_sampleSet;
    Log("");
    FollowMaxFalseBlock();
    // Counts the images of the split, while the line after the evaluation counts those really
    // tested. With 200 in the split and 3 that can no longer be read, the two lines say 200 and
    // 197.
    Log(zv::StrPrintf("Test classifier for testing set: %4d images.",
                      static_cast<int>(set.TestIndices().size())));
    const std::uint32_t start = zv::GetTickMs();
    TestCounts c;
    std::vector<SampleScore> scores;
    EvaluateTestSet(set, c, &scores, m_progress, MakeDecider());
    const double seconds = zv::TickSeconds(start, zv::GetTickMs());
    // Start comes before the classifier's description and the scores are filled in, as it opens
    // the new record. The single pass is entered as fold 0; the folds of Cross Validation are
    // numbered from 1.
    m_session.lastEvaluation.Start(EvaluationKind::kTestAllSamples, DecidingLearner());
    m_session.lastEvaluation.classifier = DescribeClassifier();
    m_session.lastEvaluation.AddFold(set, 0, scores);
    LogTreeReports();
    ReportUnreadable(set.TestIndices(), "testing");
    Log(zv::StrPrintf("Test classifier for testing set: %4d images for %7.3lf seconds.",
                      c.all.Tested(), seconds));
    for (const auto& line : RateLines(c.all)) Log(line);
    const char* const kindLabels[kFeatureKinds] = {"Color    feature Accuracy : ",
                                                   "Gradient feature Accuracy: "};
    for (std::size_t k = 0; k < kFeatureKinds; ++k) {
        Log("");
        for (const auto& line : RateLines(c.byKind[k], kindLabels[k])) Log(line);
    }
    Log("");
    FillErrorList();
    WriteErrorSet(set);
    LogWriteFailures();
    // Checked last, so the rate lines and the error set are written even for an empty evaluation.
    // The argument separates a split without testing images from one whose images could not be
    // read.
    if (c.all.Tested() == 0) ReportNothingEvaluated(set.TestIndices().empty());
    return true;
}

void CWorkbench::ReportNothingEvaluated(bool bNoTestingImages) {
    Log(bNoTestingImages ? "Nothing was evaluated: the testing set has no images."
                         : "Nothing was evaluated: no image of the testing set could be read.");
    Fail("nothing was evaluated");
}

bool CWorkbench::CrossValidation() {
    return Guarded("Cross Validation", [this] { return RunCrossValidation(); });
}

bool CWorkbench::RunCrossValidation() {
    if (!BeginCommand(Command::kCrossValidation)) return false;
    CSampleSet& set = m_doc.m_sampleSet;
    Log("");
    const int nFolds = m_session.settings.nFolds;
    Log(zv::StrPrintf("Test classifier %d-fold cross-validation", nFolds));
    // Null for positional folds; SplitFold takes that null as the request for them.
    const auto grouped = PlanGroupedFolds();
    const std::uint32_t start = zv::GetTickMs();
    FoldRates rates;
    m_session.lastEvaluation.Start(EvaluationKind::kCrossValidation);
    m_session.lastEvaluation.plannedFolds = nFolds;
    // Name and share hold for the whole run and are recorded once. Thresholds are chosen anew in
    // each fold and appended in the loop, so the list is shorter than the number of folds when a
    // fold yields none.
    if (!IsDefaultDecision()) {
        m_session.lastEvaluation.decider.name = m_session.policy.learner.strName;
        m_session.lastEvaluation.decider.share = m_session.policy.maxFalseBlock;
    }
    // Remembered so that failures of earlier commands in the same run do not end this one after
    // its first round.
    const int failuresBefore = m_nFailures;
    int tested = 0, testing = 0;
    int folds = 0;
    FoldMemoryCount memory;
    // The counter outlives the loop because its final value tells how the loop ended. A stop seen
    // before the third of 5 folds leaves it at 2, logged as 2 of 5 folds, while a full run leaves
    // it equal to nFolds.
    for (; folds < nFolds; ++folds) {
        const int f = folds;
        ReportProgress(f, nFolds);
        if (m_bStopRequested) break;
        Log(zv::StrPrintf("Training and testing round %d:", f));
        SplitCounts split;
        // Replaces the set's own split. The feature extraction, training and testing below all
        // work on that split, so this must come first in the round.
        SplitFold(grouped.get(), f, split);
        Log(zv::StrPrintf("Training: Positive samples %5d negative samples %5d", split.nTrainSpam,
                          split.nTrainNormal));
        Log(zv::StrPrintf("Testing : Positive samples %5d negative samples %5d", split.nTestSpam,
                          split.nTestNormal));
        const std::uint32_t foldStart = zv::GetTickMs();
        set.ExtractTrainingFeatures();
        if (!TrainTrees())
            Log("Training failed in this round; a tree that failed answers its testing set from "
                "the class fractions of its training set.");
        if (!IsDefaultDecision()) {
            // The empty name means that the fold's model is not saved to a file.
            TrainLearner(std::string());
            if (m_session.trained.threshold)
                m_session.lastEvaluation.decider.thresholds.push_back(*m_session.trained.threshold);
        }
        // What is left after the folds is the last fold's classifier, and it says so.
        m_session.NoteTraining(TrainingProvenance::Source::kFold, f + 1);
        TestCounts c;
        std::vector<SampleScore> scores;
        // No progress callback is passed: this command's progress counts folds, and image counts
        // would mix with them.
        EvaluateTestSet(set, c, &scores, {}, MakeDecider());
        if (m_session.settings.bMemory) memory.AddFold(set, set.TrainIndices(), set.TestIndices());
        m_session.lastEvaluation.AddFold(set, f + 1, scores);
        LogTreeReports();
        ReportUnreadable(set.TestIndices(), "testing");
        // Both totals run over the folds: images measured, and images the splits held. They are
        // told apart at the end to say why nothing was evaluated.
        tested += c.all.Tested();
        testing += static_cast<int>(set.TestIndices().size());
        // The images measured: a sample whose file went away since loading is not counted.
        Log(zv::StrPrintf("One round training images %5d testing image %5d takes %7.3f second",
                          static_cast<int>(set.FeatureSamples().size()), c.all.Tested(),
                          zv::TickSeconds(foldStart, zv::GetTickMs())));
        for (const auto& line : RateLines(c.all)) Log(line);
        Log("");
        rates.Add(c.all);
        WriteErrorSet(set);
        LogWriteFailures();
        // Averages over rounds that failed would be reported as if they were sound.
        if (m_nFailures > failuresBefore) {
            // Names the latest failure, not the one GetFailure gives, which is the first of the
            // run and may belong to an earlier command.
            Log(zv::StrPrintf("Cross-validation stopped after round %d: %s.", f,
                              m_strLastFailure.c_str()));
            return true;
        }
    }
    if (folds < nFolds) {
        // Neither the run's time nor averages: they would stand for folds that never ran.
        Log(zv::StrPrintf("Cross Validation stopped after %d of %d folds.", folds, nFolds));
        Log("");
        FillErrorList();
        return true;
    }
    ReportProgress(nFolds, nFolds);
    Log(zv::StrPrintf("%d-fold Cross-validation takes %7.3f second", nFolds,
                      zv::TickSeconds(start, zv::GetTickMs())));
    for (const auto& line : rates.AverageLines()) Log(line);
    if (m_session.settings.bMemory) Log(memory.Line());
    LogDecidingLearner(m_session.lastEvaluation.decider);
    Log("");
    FillErrorList();
    // A stop requested during the last fold no longer breaks the loop, so an evaluation left empty
    // by it is not counted as a failure here.
    if (tested == 0 && !m_bStopRequested) ReportNothingEvaluated(testing == 0);
    return true;
}
