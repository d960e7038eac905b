/*
 * Keeps reading results on disk, keyed by content hash and engine signature. Load and Store derive
 * the same path from the two; Store writes the formatted record there, and Load parses it,
 * compares both keys and tests the sizes before it hands the result out. Failures in Load end as a
 * miss, while Store reports its own through the error text.
 */
#include "OcrCache.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "features/text/Fnv1a.h"
#include "features/text/OcrRecord.h"
#include "platform/FileReplace.h"
#include "platform/LoaderOptions.h"

namespace fs = std::filesystem;

COcrCache::COcrCache(fs::path folder, std::string signature, int maxScaledSide)
    : m_folder(std::move(folder)),
      m_strSignature(std::move(signature)),
      m_nMaxScaledSide(maxScaledSide) {}

bool COcrCache::IsSane(const COcrResult& result) const {
    const cv::Size image = result.m_imageSize, scaled = result.m_scaledSize;
    // What the engine read is the image, shrunk to the side limit at most.
    if (scaled.width <= 0 || scaled.height <= 0 || scaled.width > image.width ||
        scaled.height > image.height)
        return false;
    // Multiplied as doubles, since 100000 by 100000 pixels would overflow an int.
    if (static_cast<double>(image.width) * image.height > static_cast<double>(zv::kMaxPixelLimit))
        return false;
    if (m_nMaxScaledSide > 0 && std::max(scaled.width, scaled.height) > m_nMaxScaledSide)
        return false;
    // Confidence only has to be finite here; its range is not tested.
    return std::all_of(result.m_words.begin(), result.m_words.end(), [](const COcrWord& word) {
        return std::isfinite(word.m_fConfidence) && word.m_nLine >= 0;
    });
}

// Hashing the signature keeps its spaces and other characters out of the file name, whose length
// is fixed: 16 + 1 + 16 digits and separator, plus the extension.
fs::path COcrCache::EntryPath(std::uint64_t contentHash) const {
    return m_folder / (zv::HashText(contentHash) + "-" +
                       zv::HashText(zv::Fnv1aHash(m_strSignature)) + ".ocr");
}

std::optional<COcrResult> COcrCache::Load(std::uint64_t contentHash) const {
    const fs::path entry = EntryPath(contentHash);
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!fs::is_regular_file(entry, ec)) return std::nullopt;  // a folder, say: a miss
    std::string text;
    try {
        std::ifstream in(entry, std::ios::binary);
        if (!in) return std::nullopt;
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad()) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // an entry that cannot be read whole is read again from the image
    }
    std::optional<COcrRecord> record = ParseOcrRecord(text);
    // The name could collide; the entry's own fields decide.
    if (!record || record->m_nContentHash != contentHash ||
        record->m_strSignature != m_strSignature || !IsSane(record->m_result))
        return std::nullopt;
    return std::move(record->m_result);
}

// The result is written without IsSane, so the caller must have filled in both sizes: with a
// scaled size of 0 the entry is stored, but Load treats it as a miss.
bool COcrCache::Store(std::uint64_t contentHash, const COcrResult& result,
                      std::string& error) const {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    // is_directory can set ec itself; the last test keeps that error from being replaced by the
    // general one.
    if (!ec && !fs::is_directory(m_folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        error = ec.message();
        return false;
    }
    const COcrRecord record{m_strSignature, contentHash, result};
    return zv::ReplaceFileContents(EntryPath(contentHash).string(), FormatOcrRecord(record),
                                   error);
}
