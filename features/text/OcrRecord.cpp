/*
 * Converts a cache entry to line-based text and back. Formatting writes a header, the signature,
 * the content hash, the sizes, the timeout flag, the word count, one line per word and a closing
 * line. Parsing expects the same order and gives up at the first mismatch, so a change to one side
 * needs the same change on the other. Free text is escaped on the way out, because the parser
 * splits fields at white space.
 */
#include "OcrRecord.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "features/text/Fnv1a.h"

namespace {

// Compared as a whole line, so changing it makes entries written earlier unreadable.
constexpr const char* kHeader = "zorvane-ocr 1";
constexpr const char* kEnd = "end";

// A word's text with '%' and every control or space byte as %XX, so it stays one field.
std::string EscapeText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // Bytes of 0x80 and above must compare as large values: as negative chars they would pass
        // the control test, and UTF-8 text would be escaped. "50% off" becomes "50%25%20off".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == '%' || byte == 0x7f) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> UnescapeText(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        // Two digits must follow the sign: "%4" fails because 0 + 2 reaches its size of 2, while
        // "%41" passes.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        // The digits were tested above, so stoi cannot throw here.
        plain += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return plain;
}

// Zero is accepted, a negative side is not.
bool ReadSize(std::istringstream& in, cv::Size& size) {
    return static_cast<bool>(in >> size.width >> size.height) && size.width >= 0 &&
           size.height >= 0;
}

}  // namespace

std::string FormatOcrRecord(const COcrRecord& record) {
    const COcrResult& result = record.m_result;
    std::ostringstream out;
    out << kHeader << '\n'
        << "signature " << EscapeText(record.m_strSignature) << '\n'
        << "content " << zv::HashText(record.m_nContentHash) << '\n'
        << "image " << result.m_imageSize.width << ' ' << result.m_imageSize.height << ' '
        << result.m_scaledSize.width << ' ' << result.m_scaledSize.height << '\n'
        << "timed-out " << (result.m_bTimedOut ? 1 : 0) << '\n'
        << "words " << result.m_words.size() << '\n';
    for (const COcrWord& word : result.m_words) {
        char confidence[32];
        // Nine digits give the float back exactly: cached and fresh rows are the same.
        std::snprintf(confidence, sizeof confidence, "%.9g", word.m_fConfidence);
        out << word.m_box.x << ' ' << word.m_box.y << ' ' << word.m_box.width << ' '
            << word.m_box.height << ' ' << confidence << ' ' << word.m_nLine << ' '
            << EscapeText(word.m_strText) << '\n';
    }
    out << kEnd << '\n';
    return out.str();
}

std::optional<COcrRecord> ParseOcrRecord(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string line, key, value;
    COcrRecord record;
    COcrResult& result = record.m_result;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;

    if (!(in >> key >> value) || key != "signature") return std::nullopt;
    const auto signature = UnescapeText(value);
    if (!signature) return std::nullopt;
    record.m_strSignature = *signature;

    if (!(in >> key >> value) || key != "content" || value.size() != 16) return std::nullopt;
    std::size_t used = 0;
    try {
        record.m_nContentHash = std::stoull(value, &used, 16);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // stoull stops at the first character that is no digit: with "zz" as the last two of 16, used
    // is 14 and the entry is refused.
    if (used != value.size()) return std::nullopt;

    // The >> above leaves the line break unread; this takes the rest of the content line so that
    // the next getline gets the image line.
    std::getline(in, line);
    if (!std::getline(in, line)) return std::nullopt;
    // A stream of its own confines the reads to this line, so a line with too few numbers fails
    // instead of borrowing from the next.
    std::istringstream image(line);
    if (!(image >> key) || key != "image" || !ReadSize(image, result.m_imageSize) ||
        !ReadSize(image, result.m_scaledSize))
        return std::nullopt;

    int timedOut = 0;
    std::size_t count = 0;
    if (!(in >> key >> timedOut) || key != "timed-out" || (timedOut != 0 && timedOut != 1))
        return std::nullopt;
    result.m_bTimedOut = timedOut == 1;
    if (!(in >> key >> count) || key != "words") return std::nullopt;
    // Finishes the count's line, so that the loop starts at the first word.
    std::getline(in, line);

    // Nothing is reserved from count: a damaged, huge number just fails at the first line that is
    // missing or is no word.
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return std::nullopt;
        std::istringstream fields(line);
        COcrWord word;
        std::string wordText;
        if (!(fields >> word.m_box.x >> word.m_box.y >> word.m_box.width >> word.m_box.height >>
              word.m_fConfidence >> word.m_nLine >> wordText))
            return std::nullopt;
        const auto plain = UnescapeText(wordText);
        if (!plain || word.m_box.width < 0 || word.m_box.height < 0) return std::nullopt;
        word.m_strText = *plain;
        result.m_words.push_back(std::move(word));
    }
    // The closing line must come right after the counted words, so a count that is too low fails
    // here as well as a cut file.
    if (!std::getline(in, line) || line != kEnd) return std::nullopt;
    return record;
}
