#include "Workbench.h"

#include <filesystem>
#include <system_error>

#include "SampleListSink.h"
#include "outputlog/OutputLog.h"
#include "platform/DirectorySearch.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "sampleset/ZorvDoc.h"

CWorkbench::CWorkbench(CZorvDoc& doc, COutputLog& log) : m_doc(doc), m_log(log) {}

bool CWorkbench::IsEnabled(Command command) {
    if (command == Command::kFileOpen || command == Command::kLoadSampleSet)
        m_flags.m_bDocumentOpened = g_bDocumentOpened;
    return m_flags.IsEnabled(command);
}

void CWorkbench::Log(const std::string& text, bool bNewLine) {
    m_log.AddLogLine(text, bNewLine);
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
    m_doc.m_sampleSet.SetFolder(zv::ToWide(withSlash), zv::ToWide(pattern));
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
    return m_doc.OnSaveDocument(path, error);
}

bool CWorkbench::LoadSampleSet() {
    if (!IsEnabled(Command::kLoadSampleSet)) return false;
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
    const std::string folder = zv::ToNarrow(set.m_strFolder);
    const auto matches = zv::FindMatchingEntries(folder, zv::ToNarrow(set.m_strPattern));
    if (matches.empty()) return;
    Log("Open folder: " + folder);
    const std::uint32_t start = zv::GetTickMs();
    for (const std::string& name : matches) {
        set.ProbeAndAddImage(zv::ToWide(name));
        Log(zv::StrPrintf("Image %5d opened", set.m_nImages), set.m_nImages <= 1);
    }
    Log(zv::StrPrintf("Enumerate images for %7.3lf seconds",
                      zv::TickSeconds(start, zv::GetTickMs())));
    Log(zv::StrPrintf("Spam images: %5d     Normal images: %5d", set.m_nSpam, set.m_nNormal));
}

void CWorkbench::ReportDocument() {
    const CSampleSet& set = m_doc.m_sampleSet;
    if (set.m_nImages <= 0) return;
    Log("Open folder: " + zv::ToNarrow(set.m_strFolder));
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
