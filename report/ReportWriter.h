#pragma once
#include <string>
#include <utility>
#include <vector>

#include "HtmlReport.h"

struct CEvaluationRecord;
struct CComparison;

// Writes DIR/report.html and DIR/scores.csv, creating DIR when it does not exist. On failure
// returns false with a message naming the folder or file and the reason.
// With a comparison that has run, DIR/compare.csv too, and its table and curves join
// report.html; an evaluation that has not run leaves scores.csv out.
// With near-duplicate families (file name, family; after grouped folds), DIR/families.csv too.
bool WriteEvaluationReport(const std::string& dir, const CEvaluationRecord& record,
                           std::string& error, const ImageSource& images = LoadSampleImage,
                           const CComparison* comparison = nullptr,
                           const std::vector<std::pair<std::string, int>>& families = {});
