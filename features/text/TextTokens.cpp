/*
 * Loads a list of tokens and tells whether a recognised word matches one of them. The constructor
 * trims and lowers each token and puts it in one of two lists, whole words or fragments. Matches
 * lowers the word the same way and tries the whole words first, then the fragments.
 */
#include "TextTokens.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast is needed because std::tolower is undefined for negative values, which bytes from
    // 0x80 up are where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || byte >= 0x80;  // letters of other scripts count as letters
}

// This also removes the carriage return that std::getline leaves on lines with Windows endings.
// The result points into the argument, which must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The word without the punctuation around it ("Free!" -> "Free").
std::string_view Core(std::string_view word) {
    while (!word.empty() && !IsWordByte(word.front())) word.remove_prefix(1);
    while (!word.empty() && !IsWordByte(word.back())) word.remove_suffix(1);
    return word;
}

}  // namespace

CTextTokens::CTextTokens(std::vector<std::string> tokens) {
    for (const std::string& token : tokens) {
        const std::string_view trimmed = Trim(token);
        // An empty token would pass as plain and then match every word of punctuation alone, whose
        // core is empty too.
        if (trimmed.empty()) continue;
        // Currency signs outside ASCII are fragments too: "€10" must match "€".
        const bool plain = std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        });
        (plain ? m_words : m_fragments).push_back(Lower(trimmed));
    }
}

std::optional<CTextTokens> CTextTokens::Load(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::vector<std::string> tokens;
    for (std::string line; std::getline(in, line);) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        tokens.emplace_back(trimmed);
    }
    // A readable file without tokens gives a list that matches nothing, not a missing list.
    return CTextTokens(std::move(tokens));
}

bool CTextTokens::Matches(std::string_view word) const {
    const std::string lower = Lower(word);
    const std::string_view core = Core(lower);
    if (std::find(m_words.begin(), m_words.end(), core) != m_words.end()) return true;
    // Fragments are sought in the whole word, not its core: the core of "$5" is "5" and has lost
    // the sign.
    return std::any_of(m_fragments.begin(), m_fragments.end(), [&](const std::string& fragment) {
        return lower.find(fragment) != std::string::npos;
    });
}

fs::path FindTextTokenFile() {
    std::error_code ec;
    // On Linux this link names the running executable, so PREFIX/bin/program leads two levels up
    // to PREFIX. The error code keeps an unreadable link from throwing.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed =
            program.parent_path().parent_path() / "share" / "zorvane" / kTextTokenFileName;
        if (fs::is_regular_file(installed, ec)) return installed;
    }
#ifdef ZORVANE_BUILD_DATA_DIR
    const fs::path built = fs::path(ZORVANE_BUILD_DATA_DIR) / kTextTokenFileName;
    if (fs::is_regular_file(built, ec)) return built;
#endif
    return {};
}
