#pragma once
#include <string>

#include "SampleSet.h"

namespace zv {
class CArchive;
}

// The one document of a run: the sample set and its file hooks.
class CZorvDoc {
  public:
    // File New: empties the samples; folder, pattern and trees stay.
    bool OnNewDocument();
    // File Open: reads the document; on failure returns false with a reason in error.
    bool OnOpenDocument(const std::string& path, std::string& error);
    // Save: the document is made in memory, then replaces the target in one step (see
    // zv::ReplaceFileContents): a failed save never destroys the previous file, a symbolic
    // link is written through, the file's mode is kept, and a read-only file is refused.
    bool OnSaveDocument(const std::string& path, std::string& error);
    // Store/load hook: writes or reads the sample set.
    void Serialize(zv::CArchive& archive);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified) { m_bModified = modified; }

    CSampleSet m_sampleSet;
    std::string m_strPathName;

  private:
    bool m_bModified = false;
};
