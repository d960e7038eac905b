#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "LearnerInputs.h"
#include "LearnerModel.h"
#include "Workbench.h"
#include "classifier/LearnerFolds.h"
#include "classifier/TreesLearner.h"
#include "features/ImageFeatures.h"
#include "features/LayoutFeatures.h"
#include "features/text/WordScorer.h"
#include "outputlog/OutputLog.h"
#include "platform/DirectorySearch.h"
#include "platform/FileReplace.h"
#include "platform/ImageLoader.h"
#include "platform/TextCodec.h"
#include "report/ScoresCsv.h"
#include "platform/ParallelJobs.h"
#include "platform/StringFormat.h"
#include "platform/Tick.h"
#include "report/RocCurve.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolds = 5;
// The operating points of the comparison: at most 1 % and 2 % of normal images blocked.
const std::vector<double> kCompareRates = {0.01, 0.02};

// A folder of its own for node files of trees trained on the side; removed with its files.
class CScratchFolder {
  public:
    CScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "zorvane-learners-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~CScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

std::string KindsKey(const LearnerSpec& spec) {
    std::string key;
    for (const std::string& kind : spec.extraKinds) key += "+" + kind;
    return key;
}

TreesRule RuleOf(const LearnerSpec& spec) {
    return spec.strBase == "trees-sum" ? TreesRule::kSum : TreesRule::kBoth;
}

}  // namespace

bool CWorkbench::SetLearner(const std::string& name, std::string& error) {
    const auto spec = ParseLearner(name, error);
    if (!spec) return false;
    if (spec->HasKind("text") && !CheckTextKind(error)) return false;
    m_learner = *spec;
    m_pLearner.reset();
    m_pWordScorer.reset();
    m_threshold.reset();
    // Chosen after training (the window): the trained classifier has no such learner yet.
    m_bLearnerUntrained = !m_doc.m_sampleSet.m_featureSamples.empty();
    return true;
}

bool CWorkbench::IsDefaultDecision() const {
    return m_learner.strName == kDefaultLearner && !m_maxFalseBlock;
}

void CWorkbench::FollowMaxFalseBlock() {
    if (m_maxFalseBlock == m_thresholdFor && !m_bLearnerUntrained) return;
    if (IsDefaultDecision()) {
        m_threshold.reset();
        m_thresholdFor.reset();
        m_bLearnerUntrained = false;
    } else if (!m_doc.m_sampleSet.m_featureSamples.empty()) {
        TrainLearner(std::string());
    }
}

void CWorkbench::TrainLearner(const std::string& modelFile) {
    CSampleSet& set = m_doc.m_sampleSet;
    m_threshold.reset();
    m_thresholdFor = m_maxFalseBlock;
    m_bLearnerUntrained = false;
    // The testing images' text is read now too, so that deciding on them needs no engine.
    std::vector<int> textSamples = set.m_featureSamples;
    textSamples.insert(textSamples.end(), set.m_testIndices.begin(), set.m_testIndices.end());
    m_pWordScorer.reset();
    if (std::string error; !EnsureTextFeatures(m_learner, textSamples, error)) {
        m_pLearner.reset();
        Log("Learner " + m_learner.strName + " not trained: " + error);
        Fail(error);
        return;
    }
    CLearnerRowStore store = BuildLearnerRows(set, set.m_featureSamples, m_learner);
    const LearnerRows& rows = store.rows;
    const int n = static_cast<int>(rows.rows.size());
    if (store.words) {
        // The word score of every image to come is learnt from all the training images.
        std::vector<int> all(static_cast<std::size_t>(n));
        for (int p = 0; p < n; ++p) all[static_cast<std::size_t>(p)] = p;
        m_pWordScorer = std::make_unique<CWordScorer>(
            CWordScorer::Fit(*store.words, rows.labels, all, kWordScoreVocabulary));
        FillWordScores(store, *m_pWordScorer);
    }
    bool trained = true;
    if (m_learner.IsTrees()) {
        // The trees are the ones just trained; only the rule may differ.
        m_pLearner = std::make_unique<CTreesLearner>(set.m_trees, RuleOf(m_learner), m_nJobs);
    } else {
        m_pLearner = MakeLearner(m_learner, std::string(), m_nJobs);
        trained = m_pLearner->Train(n, rows.dim, rows.rows.data(), rows.labels.data());
    }
    if (trained && m_maxFalseBlock) {
        // Scores of the training images from models that did not see them: inner folds.
        const std::vector<FoldSplit> inner = InnerFolds(rows.labels);
        CScratchFolder scratch;
        const FoldOutcome outcome = EvaluateOnFolds(
            {m_learner}, [&](const LearnerSpec&) -> const LearnerRows& { return rows; }, inner,
            {}, scratch.Path(), zv::ResolveJobCount(m_nJobs));
        std::vector<double> scores;
        std::vector<int> labels;
        for (std::size_t f = 0; f < inner.size(); ++f)
            for (std::size_t t = 0; t < inner[f].test.size(); ++t) {
                scores.push_back(outcome.verdicts[0][f][t].score);
                labels.push_back(rows.labels[inner[f].test[t]]);
            }
        m_threshold = ChooseThreshold(scores, labels, *m_maxFalseBlock);
    }
    std::string line = "Learner " + m_learner.strName + ", threshold " +
                       (m_threshold ? zv::StrPrintf("%.6g", *m_threshold) : std::string("default"));
    if (m_maxFalseBlock)
        line += zv::StrPrintf(" (at most %.4g %% of normal training images blocked)",
                              *m_maxFalseBlock * 100.0);
    if (!trained) {
        line += ": the learner could not be trained and calls every image normal";
    } else if (!modelFile.empty()) {
        std::string error;
        if (SaveLearnerModel(m_learner, *m_pLearner, m_pWordScorer.get(), modelFile, error)) {
            line += ", model " + modelFile;
        } else {
            NoteWriteFailure();
            line += "; cannot write model file " + modelFile + ": " + error;
        }
    }
    if (!trained) {
        m_pLearner.reset();
        m_pWordScorer.reset();
    }
    Log(line);
}

float CWorkbench::Decide(const SampleFeatures& features, const float positive[2],
                         const double score[2]) const {
    LearnerVerdict verdict;
    if (m_learner.IsTrees()) {
        CTreesLearner::TreeAnswers answers;
        answers.positive = {positive[0], positive[1]};
        answers.score = {score[0], score[1]};
        verdict = CTreesLearner::Verdict(answers, RuleOf(m_learner));
    } else if (m_pLearner) {
        std::vector<float> row;
        AppendLearnerRow(features, m_learner, row, m_pWordScorer.get());
        verdict = m_pLearner->Score(static_cast<int>(row.size()), row.data());
    }
    const bool spam = m_threshold ? verdict.score > *m_threshold : verdict.bSpam;
    return spam ? 1.0f : -1.0f;
}

TreeDecider CWorkbench::MakeDecider() {
    if (IsDefaultDecision()) return {};
    if (std::string error;
        !EnsureTextFeatures(m_learner, m_doc.m_sampleSet.m_testIndices, error)) {
        Log("Learner " + m_learner.strName + ": " + error);
        Fail(error);
        m_pLearner.reset();
        m_pWordScorer.reset();
    }
    return [this](const SampleScore& s) {
        const CSampleSet& set = m_doc.m_sampleSet;
        return Decide(set.m_sampleFeatures[static_cast<std::size_t>(s.sample)], s.positive.data(),
                      s.score.data());
    };
}

bool CWorkbench::CompareClassifiers(const std::vector<std::string>& names, std::string& error) {
    return Guarded("Compare Classifiers", [&] { return RunCompareClassifiers(names, error); });
}

bool CWorkbench::RunCompareClassifiers(const std::vector<std::string>& names,
                                       std::string& error) {
    if (!BeginCommand(Command::kCompareClassifiers)) return false;
    std::vector<LearnerSpec> specs;
    for (const std::string& name : names) {
        const auto spec = ParseLearner(name, error);
        if (!spec) return false;
        if (spec->HasKind("text") && !CheckTextKind(error)) return false;
        specs.push_back(*spec);
    }
    if (specs.empty()) {
        error = "no learner named";
        return false;
    }
    CSampleSet& set = m_doc.m_sampleSet;
    Log("");
    Log(zv::StrPrintf("Compare classifiers on the %d folds of cross-validation", kFolds));
    const std::uint32_t start = zv::GetTickMs();

    // The folds of Cross Validation; the set's own split is left as it was.
    const auto train = set.m_trainIndices, test = set.m_testIndices, errors = set.m_errorIndices;
    std::vector<std::pair<std::vector<int>, std::vector<int>>> sampleFolds;
    for (int f = 0; f < kFolds; ++f) {
        SplitCounts counts;
        set.SplitSampleSet(20 * f, 20 * f + 20, counts);
        sampleFolds.push_back({set.m_trainIndices, set.m_testIndices});
    }
    set.m_trainIndices = train;
    set.m_testIndices = test;
    set.m_errorIndices = errors;

    // Every image decoded once; a sample that does not load takes part in no fold.
    std::vector<int> samples;
    for (const auto& fold : sampleFolds) samples.insert(samples.end(), fold.second.begin(),
                                                        fold.second.end());
    std::sort(samples.begin(), samples.end());
    samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
    set.EnsureFeatures(samples);
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [&](int s) { return !set.IsLoaded(s); }),
                  samples.end());
    std::map<int, int> position;
    for (std::size_t p = 0; p < samples.size(); ++p) position[samples[p]] = static_cast<int>(p);
    std::vector<FoldSplit> folds(sampleFolds.size());
    for (std::size_t f = 0; f < sampleFolds.size(); ++f) {
        for (const int s : sampleFolds[f].first)
            if (position.count(s)) folds[f].train.push_back(position[s]);
        for (const int s : sampleFolds[f].second)
            if (position.count(s)) folds[f].test.push_back(position[s]);
    }
    for (const LearnerSpec& spec : specs)
        if (!EnsureTextFeatures(spec, samples, error)) {
            Log("Comparison stopped: " + error);
            Fail(error);
            return false;
        }
    std::map<std::string, CLearnerRowStore> stores;
    for (const LearnerSpec& spec : specs)
        if (!stores.count(KindsKey(spec)))
            stores[KindsKey(spec)] = BuildLearnerRows(set, samples, spec);

    CScratchFolder scratch;
    const FoldOutcome outcome = EvaluateOnFolds(
        specs,
        [&](const LearnerSpec& spec) -> const LearnerRows& { return stores[KindsKey(spec)].rows; },
        folds, kCompareRates, scratch.Path(), zv::ResolveJobCount(m_nJobs),
        {[this](int done, int total) { ReportProgress(done, total); }, &m_bStopRequested});
    if (outcome.bStopped) {
        // Learners with folds left untrained would be ranked on part of the set: no table.
        Log(zv::StrPrintf("Compare Classifiers stopped after %d of %d trainings.",
                          outcome.trainingsDone, outcome.trainingsTotal));
        Log("");
        m_lastComparison = {};
        return true;
    }

    CComparison comparison;
    comparison.images = static_cast<int>(samples.size());
    for (std::size_t l = 0; l < specs.size(); ++l) {
        CompareRow row;
        row.learner = specs[l].strName;
        row.seconds = outcome.seconds[l];
        int spam = 0, caught[2] = {0, 0};
        for (std::size_t f = 0; f < folds.size(); ++f) {
            for (std::size_t t = 0; t < folds[f].test.size(); ++t) {
                const int label = stores[KindsKey(specs[l])].rows.labels[folds[f].test[t]];
                const LearnerVerdict& v = outcome.verdicts[l][f][t];
                ++row.tested;
                if (v.bSpam == (label > 0)) ++row.correct;
                if (label < 0 && v.bSpam) ++row.falsePositives;
                if (label > 0 && !v.bSpam) ++row.falseNegatives;
                row.scores.push_back(static_cast<float>(v.score));
                row.spam.push_back(label > 0);
                if (label <= 0) continue;
                ++spam;
                for (int r = 0; r < 2; ++r) {
                    const auto& threshold = outcome.thresholds[l][f][r];
                    caught[r] += threshold ? v.score > *threshold : v.bSpam;
                }
            }
        }
        row.auc = CompareRowCurve(row).auc;
        if (spam > 0) {
            row.caughtAt1 = static_cast<double>(caught[0]) / spam;
            row.caughtAt2 = static_cast<double>(caught[1]) / spam;
        }
        comparison.rows.push_back(std::move(row));
    }
    for (const std::string& line : ComparisonTableLines(comparison)) Log(line);
    Log(zv::StrPrintf("Comparison of %d classifiers on %d images takes %7.3f second",
                      static_cast<int>(specs.size()), comparison.images,
                      zv::TickSeconds(start, zv::GetTickMs())));
    Log("");
    m_lastComparison = std::move(comparison);
    return true;
}

bool CWorkbench::ClassifyFolder(const std::string& folder, std::string& error) {
    return Guarded("Classify Folder", [&] { return RunClassifyFolder(folder, error); });
}

bool CWorkbench::RunClassifyFolder(const std::string& folder, std::string& error) {
    if (!BeginCommand(Command::kClassifyFolder)) return false;
    FollowMaxFalseBlock();
    CSampleSet& set = m_doc.m_sampleSet;
    const std::string pattern =
        set.m_strPattern.empty() ? std::string("*.jpg") : zv::PathToNarrow(set.m_strPattern);
    std::error_code ec;
    std::vector<std::string> names = zv::FindMatchingEntries(folder, pattern, ec);
    if (ec) {
        error = "cannot read folder " + folder + ": " + ec.message();
        return false;
    }
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) {
                                   return !fs::is_regular_file(fs::path(folder) / name, ec);
                               }),
                names.end());
    const std::uint32_t start = zv::GetTickMs();
    struct Answer {
        bool bLoaded = false;
        double score = 0.0;
        bool bSpam = false;
    };
    std::vector<Answer> answers(names.size());
    const bool bTrees = IsDefaultDecision() || m_learner.IsTrees();
    std::vector<std::vector<double>> texts(names.size());
    std::vector<std::vector<std::string>> words(names.size());
    if (!bTrees && m_learner.HasKind("text")) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back((fs::path(folder) / name).string());
        if (!ComputeFileText(paths, texts, words, error)) {
            if (m_bStopRequested) Log("Classify Folder " + error + ".");
            return false;
        }
    }
    const int workers = zv::WorkerCount(static_cast<int>(names.size()), m_nJobs);
    std::vector<std::unique_ptr<CFeatureEngine>> engines(static_cast<std::size_t>(workers));
    zv::ParallelFor(static_cast<int>(names.size()), workers, [&](int i, int worker) {
        const std::string path = (fs::path(folder) / names[i]).string();
        const zv::LoadResult loaded = zv::LoadImageFile(path, m_loaderOptions);
        if (!loaded.HasImage()) return;
        auto& engine = engines[static_cast<std::size_t>(worker)];
        if (!engine) engine = std::make_unique<CFeatureEngine>();
        SampleFeatures features;
        features.values = engine->Compute(loaded.image);
        std::error_code sizeError;
        const auto size = fs::file_size(path, sizeError);
        features.layout =
            ComputeLayoutFeatures(loaded.image, sizeError ? 0 : static_cast<std::int64_t>(size));
        features.text = texts[static_cast<std::size_t>(i)];
        features.textWords = words[static_cast<std::size_t>(i)];
        std::vector<float> row;
        AppendLearnerRow(features, m_learner, row, m_pWordScorer.get());
        LearnerVerdict verdict;
        if (bTrees) {
            // The work folder's trees, as Test A Sample walks them.
            CTreesLearner trees(set.m_trees, RuleOf(m_learner));
            verdict = trees.Score(static_cast<int>(row.size()), row.data());
        } else if (m_pLearner) {
            verdict = m_pLearner->Score(static_cast<int>(row.size()), row.data());
        }
        answers[i] = {true, verdict.score,
                      m_threshold ? verdict.score > *m_threshold : verdict.bSpam};
    });
    LogTreeReports();

    std::string csv = "file,score,decision\r\n";
    std::vector<FolderScore> scores;
    int spam = 0, normal = 0, unreadable = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Answer& a = answers[i];
        (a.bLoaded ? (a.bSpam ? spam : normal) : unreadable) += 1;
        scores.push_back({names[i], a.bLoaded ? std::optional<double>(a.score) : std::nullopt,
                          a.bSpam});
        csv += CsvField(names[i]) + "," + (a.bLoaded ? zv::StrPrintf("%.6f", a.score) : "") + "," +
               (a.bLoaded ? (a.bSpam ? "spam" : "normal") : "unreadable") + "\r\n";
    }
    static const std::string kFile = "FolderScores.csv";
    std::string writeError;
    const bool written = zv::ReplaceFileContents(kFile, csv, writeError);
    if (!written) NoteWriteFailure();
    m_lastFolder = {folder, static_cast<int>(names.size()), spam, normal, unreadable, kFile,
                    written ? std::string() : writeError, std::move(scores)};
    Log(zv::StrPrintf("Classified %d images of %s with %s in %7.3f seconds: %d spam, %d normal, "
                      "%d not readable; ",
                      static_cast<int>(names.size()), folder.c_str(), m_learner.strName.c_str(),
                      zv::TickSeconds(start, zv::GetTickMs()), spam, normal, unreadable) +
        (written ? "scores in " + kFile : "cannot write " + kFile + ": " + writeError));
    return true;
}
