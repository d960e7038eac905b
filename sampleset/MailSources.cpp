/*
 * Reads which mail message each image file came from. ReadMailMessages loads the whole file,
 * ParseCsv splits it into records, and ParseMailMessages finds its two columns in the header and
 * maps file name to message id. A file that cannot be opened, or a header lacking either column,
 * gives an empty map.
 */
#include "MailSources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The records of RFC 4180 text: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // `fieldStarted` tells an empty field from no field at all: "a," ends as two fields, while a
    // blank line ends as no record.
    bool quoted = false, fieldStarted = false;
    auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        // With nothing pending this adds no record, so the second half of a CR LF pair has no
        // effect.
        if (fieldStarted || !record.empty()) endField();
        if (!record.empty()) records.push_back(std::move(record));
        record.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // A doubled quote stands for one: "a""b" in quotes reads as a"b, and the index
                // skips the second.
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // Marks the field as started, so that a quoted empty string still counts as a field.
            quoted = fieldStarted = true;
        } else if (c == ',') {
            endField();
            fieldStarted = true;  // a field follows, even an empty one
        } else if (c == '\n' || c == '\r') {
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Closes a last line that has no line break.
    endRecord();
    return records;
}

}  // namespace

std::map<std::string, std::string> ParseMailMessages(const std::string& text) {
    std::map<std::string, std::string> messages;
    const auto records = ParseCsv(text);
    if (records.empty()) return messages;
    // The columns by their header, so that a column added later does not shift them.
    int file = -1, message = -1;
    for (std::size_t c = 0; c < records[0].size(); ++c) {
        if (records[0][c] == "file") file = static_cast<int>(c);
        if (records[0][c] == "message_id") message = static_cast<int>(c);
    }
    if (file < 0 || message < 0) return messages;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& row = records[r];
        // Both columns must exist before they are indexed: with columns 0 and 1 a row needs two
        // fields.
        if (static_cast<int>(row.size()) <= std::max(file, message)) continue;
        if (row[file].empty() || row[message].empty()) continue;
        // A later row for the same file name replaces the earlier one.
        messages[row[file]] = row[message];
    }
    return messages;
}

std::map<std::string, std::string> ReadMailMessages(const std::string& folder) {
    std::ifstream in(std::filesystem::path(folder) / kMailSourcesFile, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMailMessages(text.str());
}
