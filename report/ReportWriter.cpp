/*
 * Fills a report folder: makes the folder, writes up to three CSV files, then the HTML page. Each
 * file's text is built whole in memory and handed to a replace step. The first failure ends the
 * run with its message in `error`, so files written before it stay in the folder and later ones
 * are not attempted.
 */
#include "ReportWriter.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "CategoryRates.h"
#include "Comparison.h"
#include "EvaluationRecord.h"
#include "ScoresCsv.h"
#include "platform/FileReplace.h"

namespace fs = std::filesystem;

namespace {

// As a document is saved: a report that cannot be written whole leaves the earlier one.
bool WriteFile(const fs::path& path, const std::string& content, std::string& error) {
    std::string reason;
    if (zv::ReplaceFileContents(path.string(), content, reason)) return true;
    error = "cannot write " + path.string() + ": " + reason;
    return false;
}

// Why `dir` cannot be made a folder: a symbolic link whose target is missing says "File
// exists" when made, so that case is told by what it is.
std::string FolderProblem(const std::string& dir, const std::error_code& ec) {
    // Lookups here report into their own code, so `ec` still holds the reason the folder could not
    // be made.
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(dir, ignored)) && !fs::exists(dir, ignored))
        return "it is a symbolic link to " + fs::read_symlink(dir, ignored).string() +
               ", which does not exist";
    // `ec` is clear when creation reported no error but the path is still not a folder.
    return ec ? ec.message() : std::string("it is not a folder");
}

}  // namespace

bool WriteEvaluationReport(const std::string& dir, const CEvaluationRecord& record,
                           std::string& error, const ImageSource& images,
                           const CComparison* comparison,
                           const std::vector<std::pair<std::string, int>>& families) {
    if (dir.empty()) {
        error = "no report folder given";
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        error = "cannot use " + dir + " as report folder: " + FolderProblem(dir, ec);
        return false;
    }
    // A comparison that has not run counts as none, both here and in the page below.
    const bool bCompared = comparison != nullptr && comparison->HasRun();
    // When neither has run, scores.csv is still written, so the folder gets at least one table.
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
    if (!families.empty()) {
        std::ostringstream csv;
        WriteFamiliesCsv(csv, families);
        if (!WriteFile(fs::path(dir) / "families.csv", csv.str(), error)) return false;
    }
    return WriteFile(fs::path(dir) / "report.html",
                     RenderHtmlReport(record, images, bCompared ? comparison : nullptr,
                                      RecordCategoryNames(record)),
                     error);
}
