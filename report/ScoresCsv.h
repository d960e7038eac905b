#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CEvaluationRecord;

// A CSV field with RFC 4180 quoting: fields holding a comma, a double quote, CR or LF are
// enclosed in double quotes, with inner double quotes doubled.
std::string CsvField(std::string_view text);

// "index,file,label,category,colour,gradient,decision,fold,colour_score,gradient_score,learner,
// learner_score,fold" and one row per tested sample, in evaluation order; CRLF line ends. The
// last three name the deciding learner, give its score and the fold again, empty outside
// cross-validation.
void WriteScoresCsv(std::ostream& out, const CEvaluationRecord& record);

// "file,family" and one row per grouped sample, in sample order; CRLF line ends.
void WriteFamiliesCsv(std::ostream& out, const std::vector<std::pair<std::string, int>>& families);
