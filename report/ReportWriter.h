#pragma once
#include <string>

#include "HtmlReport.h"

struct CEvaluationRecord;

// Writes DIR/report.html and DIR/scores.csv, creating DIR when it does not exist. On failure
// returns false with a message naming the folder or file and the reason.
bool WriteEvaluationReport(const std::string& dir, const CEvaluationRecord& record,
                           std::string& error, const ImageSource& images = LoadSampleImage);
