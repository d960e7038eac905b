#include "OutputLog.h"

#include "LogFile.h"

void COutputLog::AddLogLine(const std::string& text, bool bNewLine) {
    m_lines.Add(text, bNewLine);
    zv::AppendToLogFile(text);
    for (const auto& observer : m_observers) observer(text, bNewLine);
}
