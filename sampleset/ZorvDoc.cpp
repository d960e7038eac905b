#include "ZorvDoc.h"

#include <filesystem>
#include <system_error>

#include "platform/Archive.h"
#include "platform/FileReplace.h"
#include "platform/TextCodec.h"

namespace {

// Folder of the document with a trailing separator, as the samples are looked up there.
std::u16string FolderOf(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    const auto slash = absolute.find_last_of('/');
    return zv::PathToWide(slash == std::string::npos ? std::string()
                                                     : absolute.substr(0, slash + 1));
}

}  // namespace

bool CZorvDoc::OnNewDocument() {
    m_sampleSet.ClearSampleSet();
    m_strPathName.clear();
    m_bModified = false;
    return true;
}

bool CZorvDoc::OnOpenDocument(const std::string& path, std::string& error) {
    try {
        zv::CArchive archive(path, zv::CArchive::Mode::kLoad);
        Serialize(archive);
    } catch (const zv::CArchiveException& e) {
        error = e.what();
        return false;
    }
    // Only now: a file that fails to read leaves the set, its folder included, as it was.
    m_sampleSet.SetFolder(FolderOf(path), std::u16string());
    m_strPathName = path;
    m_bModified = false;
    return true;
}

bool CZorvDoc::OnSaveDocument(const std::string& path, std::string& error) {
    std::string bytes;
    try {
        zv::CArchive archive(bytes);
        Serialize(archive);
    } catch (const zv::CArchiveException& e) {
        error = e.what();
        return false;
    }
    if (!zv::ReplaceFileContents(path, bytes, error)) return false;
    m_strPathName = path;
    m_bModified = false;
    return true;
}

void CZorvDoc::Serialize(zv::CArchive& archive) {
    if (archive.IsStoring())
        m_sampleSet.WriteSampleSet(archive);
    else
        m_sampleSet.ReadSampleSet(archive);
}
