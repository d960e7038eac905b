/*
 * Answers lookups of boosting models by file name from memory, as long as the file on disk still
 * has the identity it had when its entry was made. Lookup opens the file, takes its identity from
 * the descriptor, then either returns the stored entry or reads and parses the text through that
 * same descriptor. Remember fills an entry without parsing, from a model the caller already holds.
 * Both build the same absolute-path key and hold the mutex while they touch the file and the map.
 */
#include "classifier/NodeModelCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "classifier/NodeModel.h"

namespace {

// Closes the descriptor on every path out.
class CFileDescriptor {
  public:
    // errno is saved straight after open, before a later call can overwrite it; m_fd is declared
    // first because m_nError is computed from it.
    explicit CFileDescriptor(const std::string& path)
        : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)), m_nError(m_fd < 0 ? errno : 0) {}
    ~CFileDescriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // errno of a failed open.
    int GetError() const { return m_nError; }

  private:
    int m_fd;
    int m_nError;
};

std::string AbsolutePath(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? fileName : path.string();
}

bool ReadIdentity(int fd, CNodeModelCache::FileIdentity& identity) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    identity.nDevice = info.st_dev;
    identity.nInode = info.st_ino;
    identity.nSize = info.st_size;
    identity.nModifiedSeconds = info.st_mtim.tv_sec;
    identity.nModifiedNanoseconds = info.st_mtim.tv_nsec;
    return true;
}

// Reads through the descriptor whose identity was taken, so the text parsed is the file
// that was identified, even if the name is replaced meanwhile.
bool ReadAll(int fd, std::string& text) {
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

CNodeModelCache::CNodeModelCache(const CNodeModelCache& other) {
    const std::lock_guard<std::mutex> lock(other.m_mutex);
    m_entries = other.m_entries;
    m_nParses = other.m_nParses;
}

CNodeModelCache& CNodeModelCache::operator=(const CNodeModelCache& other) {
    if (this == &other) return *this;
    // scoped_lock takes both mutexes without deadlock, even when two threads assign a pair of
    // caches to each other.
    const std::scoped_lock lock(m_mutex, other.m_mutex);
    m_entries = other.m_entries;
    m_nParses = other.m_nParses;
    return *this;
}

cv::Ptr<cv::ml::Boost> CNodeModelCache::Lookup(const std::string& fileName, std::string* problem) {
    std::string ignored;
    std::string& why = problem != nullptr ? *problem : ignored;
    why.clear();
    const std::string key = AbsolutePath(fileName);
    // The lock stays held through reading and parsing, so a second thread asking for the same file
    // waits and then finds the entry.
    const std::lock_guard<std::mutex> lock(m_mutex);
    const CFileDescriptor file(key);
    FileIdentity identity;
    if (!file.IsOpen() || !ReadIdentity(file.Get(), identity)) {
        m_entries.erase(key);
        // A missing file is simply an untrained node; anything else is worth a word.
        const int error = file.IsOpen() ? errno : file.GetError();
        if (error != ENOENT && error != ENOTDIR) why = std::strerror(error);
        return nullptr;
    }
    const auto found = m_entries.find(key);
    // A hit may be a null model: a file found unusable keeps its reason and is not parsed again
    // until its identity changes.
    if (found != m_entries.end() && found->second.identity == identity) {
        why = found->second.strProblem;
        return found->second.pModel;
    }

    std::string text;
    if (!ReadAll(file.Get(), text)) {  // not remembered: the next call tries again
        why = std::strerror(errno);
        return nullptr;
    }
    ++m_nParses;
    cv::Ptr<cv::ml::Boost> model = ParseNodeModel(text);
    if (!model) why = text.empty() ? "the file is empty" : "it holds no readable boosting model";
    m_entries[key] = Entry{identity, model, why};
    return model;
}

void CNodeModelCache::Remember(const std::string& fileName, const cv::Ptr<cv::ml::Boost>& model) {
    const std::string key = AbsolutePath(fileName);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const CFileDescriptor file(key);
    FileIdentity identity;
    // Call this after the file is complete: a later write changes the identity, and Lookup then
    // parses the file instead of using this model.
    if (file.IsOpen() && ReadIdentity(file.Get(), identity))
        m_entries[key] = Entry{identity, model, {}};
    else
        m_entries.erase(key);
}
