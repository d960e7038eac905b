#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "features/text/OcrResult.h"

// What the engine read, kept per file content in a folder of the work folder, one small file
// an entry named after the content hash and the engine signature. Entries from other contents
// or signatures sit beside each other; a damaged or foreign entry counts as missing and is
// written anew, and so is one that is not a file or whose sizes cannot be what the engine
// read. Safe for several threads: each entry is replaced in one step.
class COcrCache {
  public:
    // `maxScaledSide`: the longest side the engine is handed (0: no limit).
    COcrCache(std::filesystem::path folder, std::string signature, int maxScaledSide = 0);

    std::optional<COcrResult> Load(std::uint64_t contentHash) const;
    // False when the entry could not be written (`error` says why); the result stays valid.
    bool Store(std::uint64_t contentHash, const COcrResult& result, std::string& error) const;

    const std::filesystem::path& Folder() const { return m_folder; }
    const std::string& Signature() const { return m_strSignature; }
    std::filesystem::path EntryPath(std::uint64_t contentHash) const;

  private:
    bool IsSane(const COcrResult& result) const;

    std::filesystem::path m_folder;
    std::string m_strSignature;
    int m_nMaxScaledSide = 0;
};

// The cache's folder name inside the work folder.
inline constexpr const char* kOcrCacheFolder = "OcrCache";
