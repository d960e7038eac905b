/*
 * Runs the workbench's commands on one document and its session: opening and closing sample sets,
 * loading images, labelling and splitting. Public commands wrap their work in Guarded, which turns
 * an exception into a logged failure and a false result. Loading and splitting start with
 * BeginCommand, which refuses a command whose stage is not reached and otherwise resets the stop
 * request and the progress. Replacing the set or its split goes through CSession::Forget, so that
 * old results do not outlive it. Failures gather in Fail and in the shared list of write failures,
 * and HasFailed sums them up.
 */
#include "Workbench.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <system_error>

#include "CommandTable.h"
#include "SampleListSink.h"
#include "features/text/TextFeatures.h"
#include "features/text/WordScorer.h"
#include "outputlog/OutputLog.h"
#include "platform/DirectorySearch.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "platform/WriteFailures.h"
#include "sampleset/ZorvDoc.h"

CWorkbench::CWorkbench(CZorvDoc& doc, COutputLog& log)
    : m_doc(doc), m_log(log), m_session(doc) {
    // The log and the sample set come from outside and receive pointers to members of this object,
    // so the destructor has to take them back.
    m_log.SetWriteFailures(&m_writeFailures);
    m_log.SetWorkFolder(&m_session.workFolder);
    CSampleSet& set = m_doc.m_sampleSet;
    set.m_pWriteFailures = &m_writeFailures;
    set.UseRun(&m_session.settings, &m_session.workFolder);
}

CWorkbench::~CWorkbench() {
    // Without these resets the log and the sample set would keep pointers to a failure list,
    // settings and a work folder that no longer exist.
    m_log.SetWriteFailures(nullptr);
    m_log.SetWorkFolder(nullptr);
    m_doc.m_sampleSet.m_pWriteFailures = nullptr;
    m_doc.m_sampleSet.UseRun(nullptr, nullptr);
}

// Passes on the result of `work`; if it throws, the command is logged, counted through Fail and
// returns false. The exception does not reach the caller, whatever its type.
bool CWorkbench::Guarded(const char* command, const std::function<bool()>& work) {
    std::string what;
    try {
        return work();
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "an unknown exception";
    }
    try {
        Log(std::string("Internal error in ") + command + ": " + what);
    } catch (...) {
        // Not even the line could be logged; the failure below still ends the command.
    }
    Fail(std::string("internal error in ") + command);
    return false;
}

void CWorkbench::Fail(const std::string& reason) {
    // The first reason is kept for good and the last one is overwritten: after failures A, B and
    // C, m_strFailure is A, m_strLastFailure is C and the count is 3.
    if (m_nFailures++ == 0) m_strFailure = reason;
    m_strLastFailure = reason;
}

bool CWorkbench::HasWriteFailed() {
    LogWriteFailures();  // a failure of the very last line is pending until taken
    return m_bWriteFailed;
}

bool CWorkbench::HasFailed() {
    // HasWriteFailed stands first so that pending write failures are taken and logged even when
    // another failure has already settled the answer.
    return HasWriteFailed() || m_nFailures > 0;
}

std::vector<CWorkbench::FileProblem> CWorkbench::TakeMissingSamples() {
    std::vector<FileProblem> taken;
    // The swap leaves the member empty, so each problem is handed out once.
    taken.swap(m_missingSamples);
    return taken;
}

// Counts the given samples that are not loaded and queues their names for TakeMissingSamples. It
// logs one summary line, with `step` as the word before "images", and does not call Fail: the
// caller gets the count and decides.
int CWorkbench::ReportUnreadable(const std::vector<int>& samples, const char* step) {
    const CSampleSet& set = m_doc.m_sampleSet;
    int count = 0;
    for (const int s : samples) {
        if (set.IsLoaded(s)) continue;
        ++count;
        m_missingSamples.push_back(
            {zv::PathToNarrow(set.GetFileName(s)), "could not be read again; left out"});
    }
    if (count > 0)
        Log(zv::StrPrintf("%d %s images could not be read again and were left out.", count, step));
    return count;
}

bool CWorkbench::SetWorkFolder(const std::string& folder, std::string& error, bool bShared) {
    return m_session.workFolder.Set(folder, error, bShared);
}

bool CWorkbench::IsEnabled(Command command) {
    // Worked out from the two records at each call, so the evaluation stage follows them without
    // every command having to raise or lower the flag.
    m_session.flags.m_bEvaluated =
        m_session.lastEvaluation.HasRun() || m_session.lastComparison.HasRun();
    return m_session.flags.IsEnabled(command);
}

bool CWorkbench::BeginCommand(Command command) {
    // Every change of the set's names forgets its classifier (CSession::Forget); the names are
    // checked once more here, per command rather than per enabling, which the window asks for
    // every action whenever a menu opens.
    if (!IsEnabled(command) || !m_session.StaleFor(command).empty()) return false;
    // A stop request left from an earlier command would otherwise end this one at its first check.
    m_bStopRequested = false;
    ProgressPhase phase;
    if (const CommandEntry* entry = FindCommand(command)) {
        phase.strName = entry->progressName;
        phase.strUnit = entry->progressUnit;
        phase.bStoppable = entry->bStoppable;
        // Only evaluations and comparisons change this mark; after any other command it still
        // tells which of the two was started last.
        if (entry->result == CommandResult::kEvaluation ||
            entry->result == CommandResult::kComparison)
            m_session.bComparedLast = entry->result == CommandResult::kComparison;
    }
    SetProgressPhase(std::move(phase));
    return true;
}

void CWorkbench::ReportProgress(int done, int total) {
    // Kept even when no callback is set, so the last state is there without one.
    m_lastProgress = {done, total};
    if (m_progress) m_progress(done, total);
}

void CWorkbench::SetProgressPhase(ProgressPhase phase) {
    m_phase = std::move(phase);
    // Reset before the listener is told, so that it does not find the numbers of the phase before.
    m_lastProgress = {0, 0};
    if (m_phaseListener) m_phaseListener(m_phase);
}

void CWorkbench::Log(const std::string& text, bool bNewLine) {
    m_log.AddLogLine(text, bNewLine);
    // Writing the line may itself have failed; taking the failures here reports them right after
    // the line that met them.
    LogWriteFailures();
}

void CWorkbench::NoteWriteFailure() {
    // Tested before the flag is set, so that many unwritable files add only one to the failure
    // count.
    if (!m_bWriteFailed) Fail("a file could not be written");
    m_bWriteFailed = true;
}

void CWorkbench::LogWriteFailures() {
    for (const zv::WriteFailure& failure : m_writeFailures.Take()) {
        NoteWriteFailure();
        // Every failure sets the flag above, but a file is named in the log only once: insert
        // reports false in `second` for a name already in the set.
        if (!m_reportedWriteFailures.insert(failure.file).second) continue;
        // Straight to the log: should the log file itself fail, this line must not recurse.
        m_log.AddLogLine("Cannot write " + failure.file + ": " + failure.reason);
    }
}

bool CWorkbench::OpenSampleSet(const std::string& chosenFile, std::string* error) {
    return Guarded("Open Sample Set", [&] { return RunOpenSampleSet(chosenFile, error); });
}

bool CWorkbench::RunOpenSampleSet(const std::string& chosenFile, std::string* error) {
    const auto dot = chosenFile.find_last_of('.');
    // The chosen file stands for all files of its kind: "/data/mail/a.jpg" gives the pattern
    // "*.jpg" and the folder "/data/mail/", with its slash kept.
    const std::string pattern =
        "*" + (dot == std::string::npos ? chosenFile : chosenFile.substr(dot));
    const auto slash = chosenFile.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : chosenFile.substr(0, slash + 1);
    // Output files land in the sample folder, as after the platform's file dialog; no other
    // run may write there meanwhile. A folder that is not there holds no files: they go on
    // where they went.
    std::string lockError;
    std::error_code ec;
    // The form of is_directory with an error code does not throw on a file system error; a folder
    // that cannot be examined then counts as not there.
    if ((folder.empty() || std::filesystem::is_directory(folder, ec)) &&
        !SetWorkFolder(folder, lockError)) {
        // Returning here, before ChooseSampleFolder, leaves the present set and its results as
        // they were.
        if (error != nullptr) *error = lockError;
        return false;
    }
    ChooseSampleFolder(folder, pattern);
    return true;
}

bool CWorkbench::ChooseSampleFolder(const std::string& folder, const std::string& pattern) {
    // Its images join the set in name order: the split and the classifier trained on it no
    // longer name the images they were made of.
    m_session.Forget(true);
    // From now on Stage::kNoSampleFolder is not reached, which disables File Open;
    // CloseSampleFolder lowers the flag again.
    m_session.flags.m_bSampleFolderChosen = true;
    std::string withSlash = folder;
    // An empty folder stays empty, since a slash alone would name the root.
    if (!withSlash.empty() && withSlash.back() != '/') withSlash += '/';
    m_doc.m_sampleSet.SetFolder(zv::PathToWide(withSlash), zv::PathToWide(pattern));
    return true;
}

bool CWorkbench::NewDocument() {
    return Guarded("File New", [this] {
        // The set's stages fall, but the flags for a chosen folder or an opened document stay up,
        // unlike in CloseSampleFolder.
        m_session.Forget(true);
        return m_doc.OnNewDocument();
    });
}

bool CWorkbench::CloseSampleFolder() {
    return Guarded("Close Sample Folder", [this] {
        m_session.Forget(true);
        // With both source flags down, Stage::kSampleSource is no longer reached, while
        // Stage::kNoSampleFolder is, so File Open becomes possible again.
        m_session.flags.m_bSampleFolderChosen = false;
        m_session.flags.m_bDocumentOpened = false;
        return m_doc.OnNewDocument();
    });
}

bool CWorkbench::SetSampleLabel(int sample, int label) {
    CSampleSet& set = m_doc.m_sampleSet;
    // True is returned only for a real change. A sample out of range, or one that already has the
    // label, leaves the document's modified mark alone.
    if (!set.InRange(sample) || set.GetLabel(sample) == label) return false;
    if (!set.SetLabel(sample, label)) return false;
    m_doc.SetModifiedFlag(true);
    return true;
}

bool CWorkbench::OpenDocument(const std::string& path, std::string& error,
                              const std::string& workFolder) {
    return Guarded("File Open", [&] { return RunOpenDocument(path, error, workFolder); });
}

bool CWorkbench::RunOpenDocument(const std::string& path, std::string& error,
                                 const std::string& workFolder) {
    // This method does not go through BeginCommand, so it checks the stage itself and can give the
    // caller a reason.
    if (!IsEnabled(Command::kFileOpen)) {
        error = "File Open is disabled once a sample folder has been chosen";
        return false;
    }
    // An empty workFolder means that output stays where it goes now.
    if (!workFolder.empty() && !SetWorkFolder(workFolder, error)) return false;
    // Forget comes only after the document has opened, so a failed opening keeps the session's
    // flags and results.
    if (!m_doc.OnOpenDocument(path, error)) return false;
    m_session.Forget(true);
    // The log file starts afresh at the first document of a run.
    if (!m_bLogStarted) m_log.RestartFile();
    m_bLogStarted = true;
    m_session.flags.m_bDocumentOpened = true;
    const auto& refused = m_doc.m_sampleSet.m_refusedNames;
    // Refused names are only logged: Fail is not called, and the document still counts as opened.
    if (!refused.empty()) {
        const int count = static_cast<int>(refused.size());
        Log(zv::StrPrintf("%d names in the document are not file names; left out:", count));
        for (const std::u16string& name : refused) Log("    " + zv::PathToNarrow(name));
    }
    return true;
}

bool CWorkbench::SaveDocument(const std::string& path, std::string& error) {
    return Guarded("Save", [&] { return RunSaveDocument(path, error); });
}

bool CWorkbench::RunSaveDocument(const std::string& path, std::string& error) {
    const bool saved = m_doc.OnSaveDocument(path, error);
    // The reason reaches the user twice, in the log and through `error`; the failure count is not
    // touched here.
    if (!saved) Log("Cannot save the sample set to " + path + ": " + error);
    return saved;
}

bool CWorkbench::LoadSampleSet() {
    return Guarded("Load Sample Set", [this] { return RunLoadSampleSet(); });
}

bool CWorkbench::RunLoadSampleSet() {
    if (!BeginCommand(Command::kLoadSampleSet)) return false;
    // Both describe the latest load only, so what an earlier one left is dropped before anything
    // is read.
    m_loadProblems.clear();
    m_strLoadError.clear();
    // A chosen folder takes precedence over an opened document. The images of a document are
    // already in the set from its opening, so that branch only reports them.
    if (m_session.flags.m_bSampleFolderChosen)
        LoadFromFolder();
    else
        ReportDocument();
    CSampleSet& set = m_doc.m_sampleSet;
    if (set.Count() > 0 && m_pLists) m_pLists->FillSampleList(set);
    // Raised even when the folder yielded no image; m_strLoadError then holds the reason.
    m_session.flags.m_bSamplesLoaded = true;
    // The folder may hold other images than when the classifier was trained.
    if (!m_session.StaleClassifier().empty()) m_session.Forget(false);
    return true;
}

// Lists the folder, probes each match and adds the usable images to the set. Files that were
// skipped or damaged go to m_loadProblems with their reasons, and a stop request ends the probing
// early.
void CWorkbench::LoadFromFolder() {
    CSampleSet& set = m_doc.m_sampleSet;
    const std::string folder = zv::PathToNarrow(set.Folder());
    const std::string pattern = zv::PathToNarrow(set.Pattern());
    std::error_code error;
    auto matches = zv::FindMatchingEntries(folder, pattern, error);
    // The work folder's lock file is never a sample.
    std::erase(matches, std::string(zv::CWorkFolderLock::kFileName));
    // A folder that cannot be read, even part-way, is an error; so is one without matches.
    if (error)
        m_strLoadError = "Cannot read folder " + folder + ": " + error.message();
    else if (matches.empty())
        m_strLoadError = "No file in " + folder + " matches " + pattern;
    // An error together with some matches does not end the load: if the listing broke off after 30
    // names, those 30 are still probed and the error is logged at the end.
    if (matches.empty()) {
        Log(m_strLoadError);
        return;
    }
    Log("Open folder: " + folder);
    const std::uint32_t start = zv::GetTickMs();
    const int total = static_cast<int>(matches.size());
    int skipped = 0, damaged = 0, probed = 0;
    std::vector<std::u16string> names;
    names.reserve(matches.size());
    // Same order as `matches`, because the callback below uses its index to find the name of a
    // file with a problem.
    for (const std::string& name : matches) names.push_back(zv::PathToWide(name));
    const auto stop = [this] { return m_bStopRequested.load(); };
    set.ProbeAndAddImages(
        names,
        [&](std::size_t i, const CSampleSet::ProbeOutcome& outcome) {
            // The second argument asks for a new line only while the set holds at most one image.
            Log(zv::StrPrintf("Image %5d opened", set.Count()), set.Count() <= 1);
            // The index starts at 0, so this is the number of files handled. If the last index
            // seen is 49 of 120 matches, the log says stopped after 50 of 120.
            probed = static_cast<int>(i) + 1;
            ReportProgress(probed, total);
            if (outcome.kind == CSampleSet::ProbeOutcome::Kind::kAdded) return;
            // Damaged files are counted apart from skipped ones because their decodable part is
            // still used; both are listed, told apart by the flag.
            const bool bDamaged = outcome.kind == CSampleSet::ProbeOutcome::Kind::kDamaged;
            (bDamaged ? damaged : skipped) += 1;
            m_loadProblems.push_back({matches[i], outcome.reason, bDamaged});
        },
        stop);
    // A stopped run says so instead of timing an enumeration it did not finish.
    if (probed < total)
        Log(zv::StrPrintf("Load Sample Set stopped after %d of %d images.", probed, total));
    else
        Log(zv::StrPrintf("Enumerate images for %7.3lf seconds",
                          zv::TickSeconds(start, zv::GetTickMs())));
    Log(zv::StrPrintf("Spam images: %5d     Normal images: %5d", set.SpamCount(), set.NormalCount()));
    if (skipped == 1) Log("1 file could not be read and was skipped.");
    if (skipped > 1) Log(zv::StrPrintf("%d files could not be read and were skipped.", skipped));
    if (damaged == 1) Log("1 file is damaged; what could be decoded of it is used.");
    if (damaged > 1)
        Log(zv::StrPrintf("%d files are damaged; what could be decoded of them is used.", damaged));
    if (error) Log(m_strLoadError);
}

void CWorkbench::ReportDocument() {
    const CSampleSet& set = m_doc.m_sampleSet;
    // An empty document is passed over without a line in the log.
    if (set.Count() <= 0) return;
    Log("Open folder: " + zv::PathToNarrow(set.Folder()));
    Log(zv::StrPrintf("Image %5d opened", set.Count()));
    Log(zv::StrPrintf("Spam images: %5d      Normal images: %5d", set.SpamCount(), set.NormalCount()));
    ReportMissingDocumentSamples();
}

// Checks for each sample of the document that its file can still be found. Missing ones stay in
// the set; they are logged, queued for TakeMissingSamples and counted together as one failure,
// while the load itself goes on.
void CWorkbench::ReportMissingDocumentSamples() {
    const CSampleSet& set = m_doc.m_sampleSet;
    constexpr std::size_t kNamesLogged = 20;  // the command line names all of them
    std::vector<std::string> missing;
    for (int i = 0; i < set.Count(); ++i) {
        struct stat info {};
        // Only asks whether the path can be reached; the image is not opened. A link whose target
        // is gone counts as missing, since stat follows links.
        if (::stat(zv::PathToNarrow(set.GetFilePath(i)).c_str(), &info) == 0) continue;
        missing.push_back(zv::PathToNarrow(set.GetFileName(i)));
    }
    if (missing.empty()) return;
    Log(zv::StrPrintf("%d samples of the document cannot be found in %s:",
                      static_cast<int>(missing.size()), zv::PathToNarrow(set.Folder()).c_str()));
    // With 25 missing files the log gets 20 names and then "and 5 more".
    for (std::size_t k = 0; k < missing.size() && k < kNamesLogged; ++k) Log("    " + missing[k]);
    if (missing.size() > kNamesLogged)
        Log(zv::StrPrintf("    and %d more", static_cast<int>(missing.size() - kNamesLogged)));
    // This list takes every name, without the limit that holds for the log.
    for (const std::string& name : missing)
        m_missingSamples.push_back({name, "not in the document's folder"});
    Fail("samples of the document cannot be found beside it");
}

bool CWorkbench::CreateTrainingSet() {
    // Without an argument, part of the labelled images is held back for testing.
    return CreateTrainingSet(false);
}

bool CWorkbench::CreateTrainingSet(bool bAll) {
    return Guarded("Create Training Set", [this, bAll] { return RunCreateTrainingSet(bAll); });
}

bool CWorkbench::RunCreateTrainingSet(bool bAll) {
    if (!BeginCommand(Command::kCreateTrainingSet)) return false;
    CSampleSet& set = m_doc.m_sampleSet;
    SplitCounts counts;
    // An empty testing window leaves every labelled image to training.
    const int low = bAll ? 100 : 50;
    // The two numbers bound the testing window in percent: 50 to 100 keeps about half of the
    // labelled images for testing, 100 to 100 keeps none.
    set.SplitSampleSet(low, 100, counts);
    FillTrainingList();
    // Survives the Forget below, which with false leaves the set's own stages alone.
    m_session.flags.m_bTrainingSetReady = true;
    // The trees (Train Classifier's, or the last fold's) have seen images of the new testing
    // set: testing needs a training on this split. A filter file never saw this set.
    m_session.Forget(false);
    // The first number is the actual size of the training set; the percentage is only the share
    // aimed at.
    Log(zv::StrPrintf(
        "Training Set:  %5d  images randomly selected (about %2d %% of labelled images).",
        static_cast<int>(set.TrainIndices().size()), bAll ? 100 : 50));
    Log(zv::StrPrintf("Spam images: %5d      Normal images: %5d", counts.nTrainSpam,
                      counts.nTrainNormal));
    return true;
}

void CWorkbench::FillTrainingList() {
    CSampleSet& set = m_doc.m_sampleSet;
    // m_pLists may be null when there is nowhere to show lists. An empty training set does not
    // reach the sink, so what it showed before is not replaced from here.
    if (!set.TrainIndices().empty() && m_pLists) m_pLists->FillTrainingList(set);
}

void CWorkbench::FillErrorList() {
    CSampleSet& set = m_doc.m_sampleSet;
    // The same two conditions as for the training list: without errors, or without a sink, nothing
    // is sent.
    if (!set.ErrorIndices().empty() && m_pLists) m_pLists->FillErrorList(set);
}
