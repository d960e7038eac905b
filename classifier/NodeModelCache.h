#pragma once
#include <cstdint>
#include <mutex>
#include <opencv2/ml.hpp>
#include <string>
#include <unordered_map>

// Parsed node models kept in memory, each tied to the file it came from. Parsing a model file
// costs milliseconds, checking that the file is unchanged a few microseconds; so the file is
// still consulted at every evaluation, and parsed again only when it has changed.
class CNodeModelCache {
  public:
    CNodeModelCache() = default;
    // A copy has the same entries and a lock of its own.
    CNodeModelCache(const CNodeModelCache& other);
    CNodeModelCache& operator=(const CNodeModelCache& other);

    // The model that `fileName` holds now: null when the file does not exist or holds no
    // usable model. In the second case `problem`, when given, says why (the system's reason
    // or what is wrong with the text); it stays empty for a missing file. A file is recognised
    // as unchanged by its device, inode, size and modification time (nanoseconds), under its
    // absolute path, so changes of the current directory are safe.
    cv::Ptr<cv::ml::Boost> Lookup(const std::string& fileName, std::string* problem = nullptr);

    // Records that `model` is what the trainer has just written to `fileName`.
    void Remember(const std::string& fileName, const cv::Ptr<cv::ml::Boost>& model);

    // Number of model files parsed so far.
    int GetParseCount() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_nParses;
    }

    struct FileIdentity {
        std::uint64_t nDevice = 0;
        std::uint64_t nInode = 0;
        std::int64_t nSize = 0;
        std::int64_t nModifiedSeconds = 0;
        std::int64_t nModifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };

  private:
    struct Entry {
        FileIdentity identity;
        cv::Ptr<cv::ml::Boost> pModel;  // null for a file that holds no usable model
        std::string strProblem;         // why pModel is null
    };

    // Both subtrees of a node may be trained, and so use the cache, at once.
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    int m_nParses = 0;
};
