#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Log lines that a boosting tree has to say about its files (a model that could not be
// written or read, a stale file that could not be removed), kept until the command that ran
// takes them. A file's problem is said once per training.
class CTreeReports {
  public:
    CTreeReports() = default;
    CTreeReports(const CTreeReports& other);
    CTreeReports& operator=(const CTreeReports& other);

    // Adds the line unless a line about this file was added since the last Restart.
    void AddOnce(const std::string& file, const std::string& line);
    // A new training: every file may be reported again.
    void Restart();
    std::vector<std::string> Take();

  private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_reportedFiles;
    std::vector<std::string> m_lines;
};
