#include "Workbench.h"

#include <filesystem>
#include <system_error>

#include "SampleListSink.h"
#include "outputlog/OutputLog.h"
#include "platform/DirectorySearch.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "platform/WriteFailures.h"
#include "sampleset/ZorvDoc.h"

CWorkbench::CWorkbench(CZorvDoc& doc, COutputLog& log) : m_doc(doc), m_log(log) {
    m_learner.strName = m_learner.strBase = kDefaultLearner;
    zv::TakeWriteFailures();  // failures from before this workbench are not its to report
    SetJobCount(0);
}

void CWorkbench::SetJobCount(int jobs) {
    m_nJobs = jobs;
    m_doc.m_sampleSet.m_nJobs = jobs;
}

bool CWorkbench::IsEnabled(Command command) {
    if (command == Command::kFileOpen || command == Command::kLoadSampleSet)
        m_flags.m_bDocumentOpened = g_bDocumentOpened;
    return m_flags.IsEnabled(command);
}

void CWorkbench::ReportProgress(int done, int total) const {
    if (m_progress) m_progress(done, total);
}

void CWorkbench::Log(const std::string& text, bool bNewLine) {
    m_log.AddLogLine(text, bNewLine);
    LogWriteFailures();
}

void CWorkbench::LogWriteFailures() {
    for (const zv::WriteFailure& failure : zv::TakeWriteFailures()) {
        m_bWriteFailed = true;
        if (!m_reportedWriteFailures.insert(failure.file).second) continue;
        // Straight to the log: should the log file itself fail, this line must not recurse.
        m_log.AddLogLine("Cannot write " + failure.file + ": " + failure.reason);
    }
}

bool CWorkbench::OpenSampleSet(const std::string& chosenFile) {
    const auto dot = chosenFile.find_last_of('.');
    const std::string pattern =
        "*" + (dot == std::string::npos ? chosenFile : chosenFile.substr(dot));
    const auto slash = chosenFile.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : chosenFile.substr(0, slash + 1);
    ChooseSampleFolder(folder, pattern);
    // Output files land in the sample folder, as after the platform's file dialog.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::current_path(folder, ignored);
    return true;
}

bool CWorkbench::ChooseSampleFolder(const std::string& folder, const std::string& pattern) {
    m_flags.m_bSampleFolderChosen = true;
    std::string withSlash = folder;
    if (!withSlash.empty() && withSlash.back() != '/') withSlash += '/';
    m_doc.m_sampleSet.SetFolder(zv::PathToWide(withSlash), zv::PathToWide(pattern));
    return true;
}

bool CWorkbench::NewDocument() {
    return m_doc.OnNewDocument();
}

bool CWorkbench::OpenDocument(const std::string& path, std::string& error) {
    if (!IsEnabled(Command::kFileOpen)) {
        error = "File Open is disabled once a sample folder has been chosen";
        return false;
    }
    const bool opened = m_doc.OnOpenDocument(path, error);
    m_flags.m_bDocumentOpened = g_bDocumentOpened;
    return opened;
}

bool CWorkbench::SaveDocument(const std::string& path, std::string& error) {
    const bool saved = m_doc.OnSaveDocument(path, error);
    if (!saved) Log("Cannot save the sample set to " + path + ": " + error);
    return saved;
}

bool CWorkbench::LoadSampleSet() {
    if (!IsEnabled(Command::kLoadSampleSet)) return false;
    m_loadProblems.clear();
    m_strLoadError.clear();
    if (m_flags.m_bSampleFolderChosen)
        LoadFromFolder();
    else
        ReportDocument();
    CSampleSet& set = m_doc.m_sampleSet;
    if (set.m_nImages > 0 && m_pLists) m_pLists->FillSampleList(set);
    m_flags.m_bSamplesLoaded = true;
    return true;
}

void CWorkbench::LoadFromFolder() {
    CSampleSet& set = m_doc.m_sampleSet;
    const std::string folder = zv::PathToNarrow(set.m_strFolder);
    const std::string pattern = zv::PathToNarrow(set.m_strPattern);
    std::error_code error;
    const auto matches = zv::FindMatchingEntries(folder, pattern, error);
    // A folder that cannot be read, even part-way, is an error; so is one without matches.
    if (error)
        m_strLoadError = "Cannot read folder " + folder + ": " + error.message();
    else if (matches.empty())
        m_strLoadError = "No file in " + folder + " matches " + pattern;
    if (matches.empty()) {
        Log(m_strLoadError);
        return;
    }
    Log("Open folder: " + folder);
    const std::uint32_t start = zv::GetTickMs();
    const int total = static_cast<int>(matches.size());
    int skipped = 0, damaged = 0;
    std::vector<std::u16string> names;
    names.reserve(matches.size());
    for (const std::string& name : matches) names.push_back(zv::PathToWide(name));
    const auto stop = [this] { return m_bStopRequested.load(); };
    set.ProbeAndAddImages(
        names,
        [&](std::size_t i, const CSampleSet::ProbeOutcome& outcome) {
            Log(zv::StrPrintf("Image %5d opened", set.m_nImages), set.m_nImages <= 1);
            ReportProgress(static_cast<int>(i) + 1, total);
            if (outcome.kind == CSampleSet::ProbeOutcome::Kind::kAdded) return;
            const bool bDamaged = outcome.kind == CSampleSet::ProbeOutcome::Kind::kDamaged;
            (bDamaged ? damaged : skipped) += 1;
            m_loadProblems.push_back({matches[i], outcome.reason, bDamaged});
        },
        stop);
    Log(zv::StrPrintf("Enumerate images for %7.3lf seconds",
                      zv::TickSeconds(start, zv::GetTickMs())));
    Log(zv::StrPrintf("Spam images: %5d     Normal images: %5d", set.m_nSpam, set.m_nNormal));
    if (skipped > 0) Log(zv::StrPrintf("%d files could not be read and were skipped.", skipped));
    if (damaged > 0)
        Log(zv::StrPrintf("%d files are damaged; what could be decoded of them is used.", damaged));
    if (error) Log(m_strLoadError);
}

void CWorkbench::ReportDocument() {
    const CSampleSet& set = m_doc.m_sampleSet;
    if (set.m_nImages <= 0) return;
    Log("Open folder: " + zv::PathToNarrow(set.m_strFolder));
    Log(zv::StrPrintf("Image %5d opened", set.m_nImages));
    Log(zv::StrPrintf("Spam images: %5d      Normal images: %5d", set.m_nSpam, set.m_nNormal));
}

bool CWorkbench::CreateTrainingSet() {
    if (!IsEnabled(Command::kCreateTrainingSet)) return false;
    CSampleSet& set = m_doc.m_sampleSet;
    SplitCounts counts;
    set.SplitSampleSet(50, 100, counts);
    FillTrainingList();
    m_flags.m_bTrainingSetReady = true;
    Log(zv::StrPrintf(
        "Training Set:  %5d  images randomly selected (about %2d %% of labelled images).",
        static_cast<int>(set.m_trainIndices.size()), 50));
    Log(zv::StrPrintf("Spam images: %5d      Normal images: %5d", counts.nTrainSpam,
                      counts.nTrainNormal));
    return true;
}

void CWorkbench::FillTrainingList() {
    CSampleSet& set = m_doc.m_sampleSet;
    if (!set.m_trainIndices.empty() && m_pLists) m_pLists->FillTrainingList(set);
}

void CWorkbench::FillErrorList() {
    CSampleSet& set = m_doc.m_sampleSet;
    if (!set.m_errorIndices.empty() && m_pLists) m_pLists->FillErrorList(set);
}
