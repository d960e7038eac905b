#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "BoundedLines.h"

namespace zv {
class CWriteFailures;
class CWorkFolder;
}

// The workbench's report channel: a bounded list of the most recent lines, each also appended
// to the log file. Views and the command line observe it.
class COutputLog {
  public:
    // Called after each line with the text and whether it was added as a new line (false:
    // it replaced the newest line).
    using Observer = std::function<void(const std::string& text, bool bNewLine)>;

    // Capacity figure M: the list keeps at most M - 1 lines (at least one); 0 keeps all.
    void SetCapacity(int maxLines) { m_lines.SetCapacity(maxLines); }
    int GetCapacity() const { return m_lines.GetCapacity(); }

    // Adds a line, or replaces the newest one when bNewLine is false; appends it to the file
    // in the work folder.
    void AddLogLine(const std::string& text, bool bNewLine = true);

    // Truncates the log file to a time-stamp header.
    void RestartFile();
    // Where failed writes of the log file are recorded: the queue of the run that owns the log.
    void SetWriteFailures(zv::CWriteFailures* failures) { m_pWriteFailures = failures; }
    // The folder the log file is written in: the run's work folder, at each write. None: the
    // log keeps its lines in memory only.
    void SetWorkFolder(const zv::CWorkFolder* folder) { m_pWorkFolder = folder; }

    const std::deque<std::string>& GetLines() const { return m_lines.GetLines(); }
    void AddObserver(Observer observer) { m_observers.push_back(std::move(observer)); }

  private:
    CBoundedLines<std::string> m_lines;
    std::vector<Observer> m_observers;
    zv::CWriteFailures* m_pWriteFailures = nullptr;
    const zv::CWorkFolder* m_pWorkFolder = nullptr;
};
