// Scoring the images of a folder with the trained classifier, and Test Labelled Folder, which
// evaluates those whose names carry a label.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "RateLine.h"
#include "Workbench.h"
#include "classifier/LearnerFolds.h"
#include "evaluation/ClassifyImage.h"
#include "features/ImageFeatures.h"
#include "features/LayoutFeatures.h"
#include "filter/FilterFile.h"
#include "outputlog/OutputLog.h"
#include "platform/DirectorySearch.h"
#include "platform/FileReplace.h"
#include "platform/ImageHeader.h"
#include "platform/ImageLoader.h"
#include "platform/ParallelJobs.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "report/Comparison.h"
#include "report/RocCurve.h"
#include "report/ScoresCsv.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

// Only the sign of a label counts; 0 means no label and gives an empty CSV field.
const char* LabelText(int label) {
    return label > 0 ? "spam" : label < 0 ? "normal" : "";
}

const char* const kFolderScoresFile = "FolderScores.csv";

}  // namespace

// Gives the row without a line end, so that a caller can append columns, as RunTestFolder does
// with the label. A score of 0.25 is written as 0.250000; an unreadable image has an empty score
// and the decision unreadable.
std::string CWorkbench::FolderAnswer::CsvRow(const std::string& name) const {
    return CsvField(name) + "," + (bLoaded ? zv::StrPrintf("%.6f", score) : "") + "," +
           (bLoaded ? (bSpam ? "spam" : "normal") : "unreadable");
}

// Returns a phrase for the caller's log line whether or not the write worked. The path is set in
// both cases, so it does not prove that the file exists.
std::string CWorkbench::WriteFolderScores(const std::string& csv, std::string& path,
                                          std::string& writeError) {
    path = m_session.workFolder.File(kFolderScoresFile);
    if (zv::ReplaceFileContents(path, csv, writeError))
        return std::string("scores in ") + kFolderScoresFile;
    NoteWriteFailure();
    return std::string("cannot write ") + kFolderScoresFile + ": " + writeError;
}

std::string CWorkbench::FolderPatternText() const {
    return m_session.settings.folderPattern.empty() ? std::string("an image format the loader reads")
                                            : m_session.settings.folderPattern;
}

// Its two reasons mirror the two selection rules in ScoreFolderImages and have to change along
// with them. Nothing skipped gives an empty line.
std::string CWorkbench::SkippedFilesLine(const std::string& folder, int skipped) const {
    if (skipped == 0) return {};
    const std::string why = m_session.settings.folderPattern.empty()
                                ? "named as no image format the loader reads"
                                : "not matching " + m_session.settings.folderPattern;
    return zv::StrPrintf("Skipped %d files of %s, %s.", skipped, folder.c_str(), why.c_str());
}

// Lists the folder, narrows the names to images, then loads and scores them in parallel. On
// success names and answers run in step: answers[i] belongs to names[i], and an image that could
// not be loaded keeps its default answer.
bool CWorkbench::ScoreFolderImages(const std::string& folder, bool bTrees,
                                   std::vector<std::string>& names,
                                   std::vector<FolderAnswer>& answers, int& skipped,
                                   std::string& error) {
    CSampleSet& set = m_doc.m_sampleSet;
    std::error_code ec;
    names = zv::FindMatchingEntries(folder, "*", ec);
    if (ec) {
        error = "cannot read folder " + folder + ": " + ec.message();
        return false;
    }
    std::erase_if(names, [&](const std::string& name) {
        // With an error code passed in, a failed query yields false instead of throwing, so an
        // entry that cannot be examined is dropped like a subfolder.
        return !fs::is_regular_file(fs::path(folder) / name, ec);
    });
    // The run's own files in its work folder (the lock, the log, scores) are no images.
    if (m_session.workFolder.IsFolder(folder))
        std::erase_if(names, [](const std::string& name) { return zv::CWorkFolder::IsRunFile(name); });
    const std::string& pattern = m_session.settings.folderPattern;
    // Counted after subfolders and the run's own files are gone, so skipped covers only files
    // turned away by name: 10 files with 7 left give 3.
    const std::size_t files = names.size();
    std::erase_if(names, [&](const std::string& name) {
        return pattern.empty() ? !zv::IsImageFileName(name) : !zv::MatchesPattern(name, pattern);
    });
    skipped = static_cast<int>(files - names.size());
    // Sized before the parallel loop, in which each job writes only its own element; the vectors
    // must not grow while it runs.
    answers.assign(names.size(), FolderAnswer{});
    std::vector<std::vector<double>> texts(names.size());
    std::vector<std::vector<std::string>> words(names.size());
    // Text is computed for all files ahead of the loop, and a failure here ends the whole scoring.
    // For a learner that reads no text the entries stay empty.
    if (m_session.trained.spec.ReadsText()) {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back((fs::path(folder) / name).string());
        if (!ComputeFileText(paths, texts, words, error)) return false;
    }
    const int workers = zv::WorkerCount(static_cast<int>(names.size()), m_session.settings.nJobs);
    // One engine for each worker, made when that worker first has an image to compute, so that no
    // two threads share one.
    std::vector<std::unique_ptr<CFeatureEngine>> engines(static_cast<std::size_t>(workers));
    zv::ParallelFor(static_cast<int>(names.size()), workers, [&](int i, int worker) {
        const std::string path = (fs::path(folder) / names[i]).string();
        const zv::LoadResult loaded = zv::LoadImageFile(path, m_session.settings.loader);
        if (!loaded.HasImage()) return;
        auto& engine = engines[static_cast<std::size_t>(worker)];
        if (!engine) engine = std::make_unique<CFeatureEngine>();
        SampleFeatures features;
        features.values = engine->Compute(loaded.image);
        std::error_code sizeError;
        const auto size = fs::file_size(path, sizeError);
        // A file whose size cannot be read is still scored, with 0 as its size.
        features.layout =
            ComputeLayoutFeatures(loaded.image, sizeError ? 0 : static_cast<std::int64_t>(size));
        features.text = texts[static_cast<std::size_t>(i)];
        features.textWords = words[static_cast<std::size_t>(i)];
        // Needs the pixels, which Decide is not given, and so has to come before it.
        m_session.trained.PrintForMemory(loaded.image, features);
        const ImageDecision decision = m_session.trained.Decide(features);
        FolderAnswer& answer = answers[static_cast<std::size_t>(i)];
        // Replaces the whole answer, so the match and the tree results must be filled in
        // afterwards or they would be lost.
        answer = {true, decision.verdict.score, decision.bSpam};
        answer.known = decision.known;
        // The trees' results are extra columns for the evaluation; the decision above does not
        // depend on them.
        if (bTrees)
            ClassifyFeatures(set, features.values, false, answer.positive.data(),
                             answer.treeScore.data());
    });
    return true;
}

// Chooses a new threshold from the folder's own scores and decides its images again by it. The
// first pass collects the scores of readable labelled images, the second applies the threshold and
// counts the outcome. The caller must have checked that m_folderMaxFalseBlock holds a value, as it
// is dereferenced here.
bool CWorkbench::ChooseFolderThreshold(const std::string& folder,
                                       const std::vector<std::string>& names,
                                       std::vector<FolderAnswer>& answers, std::string& error) {
    if (!m_session.filterTraining || !m_session.trained.learner) {
        error = "a threshold is chosen on a folder only for the learner of a filter file";
        return false;
    }
    const double share = *m_folderMaxFalseBlock;
    std::vector<double> scores;
    std::vector<int> labels;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int label = CSampleSet::LabelFromFileName(zv::PathToWide(names[i]));
        // Images without a label have no say in the threshold, though the second pass still
        // decides them by it.
        if (!answers[i].bLoaded || label == 0) continue;
        scores.push_back(answers[i].score);
        labels.push_back(label);
    }
    const std::optional<double> threshold = ChooseThreshold(scores, labels, share);
    if (!threshold) {
        error = "the threshold cannot be chosen: no readable image of " + folder +
                " is labelled normal";
        return false;
    }
    FilterThresholdFolder chosen{folder, 0, 0, 0};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (!answers[i].bLoaded) continue;
        // An image the memory recognised keeps the decision it already has. For the others the
        // comparison is strict: with a threshold of 0.6, a score of 0.7 is spam and a score of
        // exactly 0.6 is normal.
        if (answers[i].known == ImageMemory::Match::kNone)
            answers[i].bSpam = answers[i].score > *threshold;
        const int label = CSampleSet::LabelFromFileName(zv::PathToWide(names[i]));
        chosen.spam += label > 0;
        chosen.normal += label < 0;
        // Counts with the decision just made above, including normal images that the memory marked
        // as spam. The comparisons add 0 or 1, so an unlabelled image adds to none of the three
        // counts.
        chosen.blocked += label < 0 && answers[i].bSpam;
    }
    // The model stays; only the threshold and what it was chosen on change.
    m_session.trained.threshold = threshold;
    m_session.trained.thresholdFor = share;
    m_session.policy.maxFalseBlock = share;
    // The shared record is const, so it is copied, changed and put back as a new object; whoever
    // still holds the old pointer sees no change.
    FilterTraining training = *m_session.filterTraining;
    training.thresholdFolder = chosen;
    m_session.filterTraining = std::make_shared<const FilterTraining>(std::move(training));
    // The share is a fraction, and 0.01 is logged as 1 %.
    Log(
        zv::StrPrintf("Threshold %.6g chosen on folder %s: %d of its %d normal images blocked "
                      "(at most %.4g %%)",
                      *threshold, folder.c_str(), chosen.blocked, chosen.normal, share * 100.0));
    return true;
}

// Adds to ScoreFolderImages the rule that a folder without a matching image is an error. False
// therefore means that there are no answers to use, and error says why.
bool CWorkbench::ScoreFolderOf(const char* command, const std::string& folder, bool bTrees,
                               std::vector<std::string>& names,
                               std::vector<FolderAnswer>& answers, int& skipped,
                               std::string& error) {
    if (!ScoreFolderImages(folder, bTrees, names, answers, skipped, error)) {
        // Only a requested stop is logged here; other failures reach the caller through error
        // alone.
        if (m_bStopRequested) Log(std::string(command) + " " + error + ".");
        return false;
    }
    // Nothing to score: the scores of the last folder stay where they are.
    if (!names.empty()) return true;
    error = "no image in " + folder + " matches " + FolderPatternText();
    return false;
}

bool CWorkbench::TestFolder(const std::string& folder, std::string& error) {
    return Guarded("Test Labelled Folder", [&] { return RunTestFolder(folder, error); });
}

// Scores the folder, then walks the answers once to build the CSV, the stored evaluation, the
// confusion matrix and the ranking for the AUC. Unreadable images appear only in the CSV,
// unlabelled ones also in the evaluation, and labelled ones in all four.
bool CWorkbench::RunTestFolder(const std::string& folder, std::string& error) {
    if (!BeginCommand(Command::kTestFolder)) return false;
    FollowMaxFalseBlock();
    const std::uint32_t start = zv::GetTickMs();
    std::vector<std::string> names;
    std::vector<FolderAnswer> answers;
    int skipped = 0;
    if (!ScoreFolderOf("Test Labelled Folder", folder, true, names, answers, skipped, error))
        return false;
    // Runs before the loop below, so that the rows, counts and samples carry the decisions of the
    // newly chosen threshold.
    if (m_folderMaxFalseBlock && !ChooseFolderThreshold(folder, names, answers, error))
        return false;
    LogTreeReports();
    Log("");
    Log(zv::StrPrintf("Test classifier for folder %s: %4d images.", folder.c_str(),
                      static_cast<int>(names.size())));
    if (skipped > 0) Log(SkippedFilesLine(folder, skipped));

    // Begins after the early returns above, so a folder that yields no scores starts no
    // evaluation.
    m_session.lastEvaluation.Start(EvaluationKind::kTestFolder, DecidingLearner());
    m_session.lastEvaluation.folder = folder;
    m_session.lastEvaluation.classifier = DescribeClassifier();
    std::string csv = "file,score,decision,label\r\n";
    CompareRow ranking;  // the deciding learner's scores of the labelled images, for the AUC
    ConfusionMatrix counts;  // of the labelled images only
    int unlabelled = 0, unreadable = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FolderAnswer& a = answers[i];
        const int label = CSampleSet::LabelFromFileName(zv::PathToWide(names[i]));
        // Added before the checks that skip an image, which gives every name a row.
        csv += a.CsvRow(names[i]) + "," + LabelText(label) + "\r\n";
        if (!a.bLoaded) {
            ++unreadable;
            continue;
        }
        CEvaluatedSample sample;
        // The image is not taken from the sample set and has no index there; file and path
        // identify it instead.
        sample.index = -1;
        sample.file = names[i];
        sample.path = (fs::path(folder) / names[i]).string();
        sample.label = label;
        sample.colour = a.positive[0];
        sample.gradient = a.positive[1];
        sample.bHasScores = true;
        sample.colourScore = a.treeScore[0];
        sample.gradientScore = a.treeScore[1];
        // Without a learner the sample's learnerScore is left unset, although a.score still goes
        // into the CSV and the ranking.
        if (m_session.trained.learner) sample.learnerScore = a.score;
        sample.decision = a.bSpam ? 1.0f : -1.0f;
        m_session.lastEvaluation.samples.push_back(std::move(sample));
        if (label == 0) {
            ++unlabelled;
            continue;
        }
        counts.Add(label, a.bSpam);
        // Scores and classes are pushed as a pair, as the curve matches them by position.
        ranking.scores.push_back(static_cast<float>(a.score));
        ranking.spam.push_back(label > 0);
    }
    const int tested = counts.Tested();
    Log(zv::StrPrintf("Test classifier for folder: %4d labelled images for %7.3lf seconds.",
                      tested, zv::TickSeconds(start, zv::GetTickMs())));
    for (const auto& line : RateLines(counts)) Log(line);
    // The value is missing when the labelled images are all of one class, since a ranking needs
    // both spam and normal images to compare.
    const std::optional<double> auc = CompareRowCurve(ranking).auc;
    Log("AUC (" + m_session.policy.learner.strName + ") : " +
        (auc ? zv::StrPrintf("%6.4f", *auc) : std::string("n/a (needs both classes)")));

    std::string path, writeError;
    // WriteFolderScores writes the file while this line is being put together, and its phrase
    // becomes the end of the line.
    Log(zv::StrPrintf("%d unlabelled and %d unreadable images not counted; ", unlabelled,
                      unreadable) +
        WriteFolderScores(csv, path, writeError));
    Log("");
    // Checked after the scores are written, so a folder of unlabelled images still gets its CSV.
    // The method returns true in this case too, and only the Fail call tells it apart.
    if (tested == 0) {
        Log("Nothing was evaluated: no image of the folder is labelled and readable.");
        Fail("nothing was evaluated");
    }
    return true;
}
