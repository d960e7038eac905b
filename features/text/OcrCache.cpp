#include "OcrCache.h"

#include <fstream>
#include <iterator>

#include "features/text/ContentHash.h"
#include "features/text/OcrRecord.h"
#include "platform/FileReplace.h"

namespace fs = std::filesystem;

COcrCache::COcrCache(fs::path folder, std::string signature)
    : m_folder(std::move(folder)), m_strSignature(std::move(signature)) {}

fs::path COcrCache::EntryPath(std::uint64_t contentHash) const {
    return m_folder / (zv::HashText(contentHash) + "-" +
                       zv::HashText(zv::ContentHash(m_strSignature)) + ".ocr");
}

std::optional<COcrResult> COcrCache::Load(std::uint64_t contentHash) const {
    std::ifstream in(EntryPath(contentHash), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::optional<COcrRecord> record = ParseOcrRecord(text);
    // The name could collide; the entry's own fields decide.
    if (!record || record->m_nContentHash != contentHash ||
        record->m_strSignature != m_strSignature)
        return std::nullopt;
    return std::move(record->m_result);
}

bool COcrCache::Store(std::uint64_t contentHash, const COcrResult& result,
                      std::string& error) const {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec) {
        error = m_folder.string() + ": " + ec.message();
        return false;
    }
    const COcrRecord record{m_strSignature, contentHash, result};
    return zv::ReplaceFileContents(EntryPath(contentHash).string(), FormatOcrRecord(record),
                                   error);
}
