// Fuzzes the sample-set document reader: any bytes must either read or fail with the archive's
// exception, leave the set consistent, and a set that read must write and read back unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Archive.h"
#include "sampleset/SampleSet.h"
#include "fuzz/FuzzSupport.h"

namespace {

// One in-memory file, reached by path like any document.
class CMemoryFile {
  public:
    CMemoryFile() : m_fd(memfd_create("zorvane-document", MFD_CLOEXEC)) {
        if (m_fd < 0) std::abort();
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    const std::string& Fill(const void* data, std::size_t size) {
        if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))
            std::abort();
        return m_path;
    }

  private:
    int m_fd;
    std::string m_path;
};

bool Read(CSampleSet& set, const std::string& path) {
    try {
        zv::CArchive archive(path, zv::CArchive::Mode::kLoad);
        set.ReadSampleSet(archive);
        return true;
    } catch (const zv::CArchiveException&) {
        return false;
    }
}

void CheckConsistent(const CSampleSet& set) {
    const std::size_t n = set.m_fileNames.size();
    Check(set.m_nImages >= 0 && static_cast<std::size_t>(set.m_nImages) <= n);
    Check(set.m_widths.size() == n && set.m_heights.size() == n && set.m_labels.size() == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CMemoryFile file;
    CSampleSet set;
    const bool read = Read(set, file.Fill(data, size));
    CheckConsistent(set);
    if (!read) return 0;

    std::string bytes;
    zv::CArchive store(bytes);
    set.WriteSampleSet(store);  // names read from a document never hold a line break
    CSampleSet again;
    Check(Read(again, file.Fill(bytes.data(), bytes.size())));
    Check(again.m_fileNames == set.m_fileNames && again.m_widths == set.m_widths &&
          again.m_heights == set.m_heights && again.m_nImages == set.m_nImages);
    return 0;
}
