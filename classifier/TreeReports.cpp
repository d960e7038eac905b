/*
 * Collects report lines under a mutex, at most one for a file between two Restarts. The set of
 * reported files and the list of lines are separate: Take empties only the lines, Restart only the
 * set.
 */
#include "classifier/TreeReports.h"

CTreeReports::CTreeReports(const CTreeReports& other) {
    const std::lock_guard<std::mutex> lock(other.m_mutex);
    m_reportedFiles = other.m_reportedFiles;
    m_lines = other.m_lines;
}

CTreeReports& CTreeReports::operator=(const CTreeReports& other) {
    if (this == &other) return *this;
    const std::scoped_lock lock(m_mutex, other.m_mutex);
    m_reportedFiles = other.m_reportedFiles;
    m_lines = other.m_lines;
    return *this;
}

void CTreeReports::AddOnce(const std::string& file, const std::string& line) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_reportedFiles.insert(file).second) m_lines.push_back(line);
}

void CTreeReports::Restart() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reportedFiles.clear();
}

std::vector<std::string> CTreeReports::Take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    // The swap leaves m_lines empty, so a line is handed out once.
    lines.swap(m_lines);
    return lines;
}
