#include "SampleSet.h"
#include "platform/Archive.h"

namespace {

// No file name on any supported file system comes near this; a longer one means the
// terminator is missing.
constexpr std::size_t kMaxNameLength = 32768;

std::u16string ReadName(zv::CArchive& archive) {
    std::u16string name;
    for (;;) {
        const char16_t c = archive.ReadChar16();
        if (c == u'\n') return name;
        if (c == u'\r') {
            archive.ReadChar16();  // the line feed that follows it
            return name;
        }
        if (name.size() == kMaxNameLength)
            throw zv::CArchiveException(zv::CArchiveException::Cause::kBadFormat,
                                        "a file name never ends");
        name += c;
    }
}

}  // namespace

void CSampleSet::WriteSampleSet(zv::CArchive& archive) const {
    if (!archive.IsStoring()) return;
    const int n = std::min<int>(m_nImages, static_cast<int>(m_fileNames.size()));
    archive.WriteInt32(n);
    for (int i = 0; i < n; ++i) {
        for (const char16_t c : m_fileNames[i]) archive.WriteChar16(c);
        archive.WriteChar16(u'\n');
        archive.WriteInt32(m_widths[i]);
        archive.WriteInt32(m_heights[i]);
        archive.WriteInt32(m_labels[i]);
    }
}

void CSampleSet::ReadSampleSet(zv::CArchive& archive) {
    if (!archive.IsLoading()) return;
    ClearSampleSet();
    const int count = archive.ReadInt32();
    if (count < 0)
        throw zv::CArchiveException(zv::CArchiveException::Cause::kBadFormat,
                                    "negative sample count");
    // Nothing is sized from the count: a short file simply runs out of records.
    while (m_nImages < count) {
        const std::u16string name = ReadName(archive);
        const int width = archive.ReadInt32();
        const int height = archive.ReadInt32();
        archive.ReadInt32();  // the stored label; the name's label rule wins
        AddSample(name, width, height, false);
        m_nImages = static_cast<int>(m_fileNames.size());
    }
}
