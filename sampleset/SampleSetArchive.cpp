#include "SampleSet.h"
#include "platform/Archive.h"
#include "platform/TextCodec.h"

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

bool CSampleSet::IsFileName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

void CSampleSet::WriteSampleSet(zv::CArchive& archive) const {
    if (!archive.IsStoring()) return;
    const int n = std::min<int>(m_nImages, static_cast<int>(m_fileNames.size()));
    // A line break would end the name early and the rest would read back as other records.
    for (int i = 0; i < n; ++i)
        if (!IsStorableName(m_fileNames[i]))
            throw zv::CArchiveException(zv::CArchiveException::Cause::kBadFormat,
                                        "the name of sample " + std::to_string(i) + " (" +
                                            zv::PathToNarrow(m_fileNames[i]) +
                                            ") holds a line break, which the file cannot store");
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
    const int count = archive.ReadInt32();
    if (count < 0)
        throw zv::CArchiveException(zv::CArchiveException::Cause::kBadFormat,
                                    "negative sample count");
    struct Record {
        std::u16string name;
        int width, height, label;
    };
    // Nothing is sized from the count: a short file simply runs out of records.
    std::vector<Record> records;
    while (static_cast<int>(records.size()) < count) {
        Record record;
        record.name = ReadName(archive);
        record.width = archive.ReadInt32();
        record.height = archive.ReadInt32();
        record.label = archive.ReadInt32();
        records.push_back(std::move(record));
    }
    // Only a complete read replaces the samples, so a bad file loses nothing of the set held.
    ClearSampleSet();
    m_refusedNames.clear();
    for (const Record& record : records) {
        // A name that is a path would read a file outside the document's folder.
        if (!IsFileName(record.name)) {
            m_refusedNames.push_back(record.name);
            continue;
        }
        const int at = AddSample(record.name, record.width, record.height, false);
        // The stored label is kept: it is the name rule's unless the user corrected it.
        m_labels[at] = record.label;
    }
    m_nImages = static_cast<int>(m_fileNames.size());
    CountLabels();
}
