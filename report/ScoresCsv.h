#pragma once
#include <ostream>
#include <string>
#include <string_view>

struct CEvaluationRecord;

// A CSV field with RFC 4180 quoting: fields holding a comma, a double quote, CR or LF are
// enclosed in double quotes, with inner double quotes doubled.
std::string CsvField(std::string_view text);

// "index,file,label,category,colour,gradient,decision,fold" and one row per tested sample, in
// evaluation order; CRLF line ends.
void WriteScoresCsv(std::ostream& out, const CEvaluationRecord& record);
