/*
 * Writes evaluation samples and near-duplicate families as CSV text to a stream. Text that comes
 * from the data, file and learner names, passes through CsvField, so a comma or quote in it cannot
 * shift the columns.
 */
#include "ScoresCsv.h"

#include "EvaluationRecord.h"
#include "platform/StringFormat.h"

namespace {

// Any positive label is spam, its number being the category.
const char* LabelName(int label) {
    return label > 0 ? "spam" : label < 0 ? "normal" : "unlabelled";
}

}  // namespace

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // Doubles an inner quote: a"b becomes "a""b" once enclosed.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void WriteScoresCsv(std::ostream& out, const CEvaluationRecord& record) {
    out << "index,file,label,category,colour,gradient,decision,fold,colour_score,gradient_score,"
           "learner,learner_score,fold\r\n";
    // One learner decides for the whole record, so its name is quoted once and repeated on each
    // row.
    const std::string learner = CsvField(record.decider.Name());
    for (const CEvaluatedSample& s : record.samples) {
        // Left blank for normal and unlabelled samples, whose labels are not categories.
        const std::string category = s.label > 0 ? std::to_string(s.label) : std::string();
        out << s.index << ',' << CsvField(s.file) << ',' << LabelName(s.label) << ',' << category
            << ','
            << zv::StrPrintf("%.6f,%.6f", static_cast<double>(s.colour),
                             static_cast<double>(s.gradient))
            << ',' << (s.IsBlocked() ? "spam" : "normal") << ',' << s.fold << ','
            << zv::StrPrintf("%.6f,%.6f", s.colourScore, s.gradientScore) << ',' << learner
            << ',' << (s.learnerScore ? zv::StrPrintf("%.6f", *s.learnerScore) : std::string())
            << ',' << (s.fold > 0 ? std::to_string(s.fold) : std::string()) << "\r\n";
    }
}

void WriteFamiliesCsv(std::ostream& out, const std::vector<std::pair<std::string, int>>& families) {
    out << "file,family\r\n";
    for (const auto& [file, family] : families) out << CsvField(file) << ',' << family << "\r\n";
}
