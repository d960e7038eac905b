#include "OutputLog.h"

#include "LogFile.h"

void COutputLog::AddLogLine(const std::string& text, bool bNewLine) {
    m_lines.Add(text, bNewLine);
    zv::AppendToLogFile(text, m_pWriteFailures);
    for (const auto& observer : m_observers) observer(text, bNewLine);
}

void COutputLog::RestartFile() {
    zv::RestartLogFile(m_pWriteFailures);
}
