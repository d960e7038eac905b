/*
 * Passes each line to the bounded list, then to the log file, then to the observers in the order
 * they were added.
 */
#include "OutputLog.h"

#include "LogFile.h"
#include "platform/WorkFolder.h"

void COutputLog::AddLogLine(const std::string& text, bool bNewLine) {
    m_lines.Add(text, bNewLine);
    // The file is only appended to: a line that replaces the newest one in the list leaves both in
    // the file.
    if (m_pWorkFolder != nullptr)
        zv::AppendToLogFile(m_pWorkFolder->File(zv::kLogFileName), text, m_pWriteFailures);
    for (const auto& observer : m_observers) observer(text, bNewLine);
}

void COutputLog::RestartFile() {
    if (m_pWorkFolder != nullptr)
        zv::RestartLogFile(m_pWorkFolder->File(zv::kLogFileName), m_pWriteFailures);
}
