#include "ReportWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Comparison.h"
#include "EvaluationRecord.h"
#include "ScoresCsv.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& path, const std::string& content, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (out) out.close();
    if (!out) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool WriteEvaluationReport(const std::string& dir, const CEvaluationRecord& record,
                           std::string& error, const ImageSource& images,
                           const CComparison* comparison) {
    if (dir.empty()) {
        error = "no report folder given";
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        error = "cannot use " + dir +
                " as report folder: " + (ec ? ec.message() : std::string("it is not a folder"));
        return false;
    }
    const bool bCompared = comparison != nullptr && comparison->HasRun();
    if (record.HasRun() || !bCompared) {
        std::ostringstream csv;
        WriteScoresCsv(csv, record);
        if (!WriteFile(fs::path(dir) / "scores.csv", csv.str(), error)) return false;
    }
    if (bCompared) {
        std::ostringstream csv;
        WriteComparisonCsv(csv, *comparison);
        if (!WriteFile(fs::path(dir) / "compare.csv", csv.str(), error)) return false;
    }
    return WriteFile(fs::path(dir) / "report.html",
                     RenderHtmlReport(record, images, bCompared ? comparison : nullptr), error);
}
