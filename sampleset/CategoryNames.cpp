/*
 * Keeps the names of the spam categories and converts them to and from the lines of a small text
 * file. Reading checks the size, loads the text and parses it line by line into a CategoryNames;
 * writing builds the whole text and replaces the file. Names from either a caller or a file pass
 * through Set and so through CleanCategoryName, which keeps commas and line breaks out of the
 * written lines.
 */
#include "CategoryNames.h"

#include <filesystem>
#include <system_error>

#include "platform/FileReplace.h"
#include "platform/RegularFile.h"

namespace {

constexpr std::size_t kMaxNameBytes = 40;
// Six short lines; anything much larger is no table of ours and is not read.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool InRange(int category) {
    return category >= 1 && category <= kNamedCategories;
}

}  // namespace

std::string CategoryNames::Name(int category) const {
    return IsNamed(category) ? names[static_cast<std::size_t>(category - 1)]
                             : "category " + std::to_string(category);
}

bool CategoryNames::IsNamed(int category) const {
    return InRange(category) && !names[static_cast<std::size_t>(category - 1)].empty();
}

void CategoryNames::Set(int category, std::string_view name) {
    // A number out of range is ignored; a name that cleans to nothing makes the category unnamed
    // again.
    if (InRange(category)) names[static_cast<std::size_t>(category - 1)] = CleanCategoryName(name);
}

std::string CleanCategoryName(std::string_view name) {
    std::string clean;
    // Replaced one for one, so "a,b" becomes "a b"; blanks inside the name are not merged.
    for (const char c : name)
        clean += static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ',' ? ' ' : c;
    clean = std::string(Trimmed(clean));
    // The cut steps back while it would start on a continuation byte: with a two-byte character at
    // offsets 39 and 40 it moves from 40 to 39 and drops the character whole.
    if (clean.size() <= kMaxNameBytes) return clean;
    // Not in the middle of a UTF-8 sequence.
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    // Trimmed again, as the cut may leave a blank at the end.
    return std::string(Trimmed(clean.substr(0, cut)));
}

CategoryNames ParseCategoryNames(std::string_view text) {
    CategoryNames parsed;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Advanced before any `continue`, so a skipped line cannot stall the loop; the last line
        // needs no line break.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trimmed(line);
        if (line.size() < 2 || line[0] < '1' || line[0] > '0' + kNamedCategories) continue;
        const std::string_view rest = Trimmed(line.substr(1));
        // The comma must follow the digit, blanks aside: "3 , stocks" names category 3, while
        // "12,x" is passed over.
        if (rest.empty() || rest[0] != ',') continue;
        parsed.Set(line[0] - '0', rest.substr(1));
    }
    return parsed;
}

std::string CategoryNamesText(const CategoryNames& names) {
    std::string text;
    for (int c = 1; c <= kNamedCategories; ++c)
        if (names.IsNamed(c)) text += std::to_string(c) + "," + names.Name(c) + "\n";
    return text;
}

CategoryNames ReadCategoryNames(const std::string& folder) {
    const std::string path = (std::filesystem::path(folder) / kCategoryNamesFile).string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return {};
    std::string text, error;
    // The size is checked again on what was read, since the file may have grown after the first
    // check.
    if (!zv::ReadRegularFile(path, true, text, error) || text.size() > kMaxFileBytes) return {};
    return ParseCategoryNames(text);
}

bool WriteCategoryNames(const std::string& folder, const CategoryNames& names,
                        std::string& error) {
    const std::string path = (std::filesystem::path(folder) / kCategoryNamesFile).string();
    if (zv::ReplaceRegularFile(path, CategoryNamesText(names), error)) return true;
    error = "cannot write " + path + ": " + error;
    return false;
}
