#include "OutputLog.h"

#include <algorithm>

#include "LogFile.h"

void COutputLog::SetCapacity(int maxLines) {
    m_nMaxLines = std::max(0, maxLines);
    DropOverflow();
}

void COutputLog::AddLogLine(const std::string& text, bool bNewLine) {
    if (!bNewLine && !m_lines.empty()) m_lines.pop_back();
    m_lines.push_back(text);
    DropOverflow();
    zv::AppendToLogFile(text);
    for (const auto& observer : m_observers) observer(text, bNewLine);
}

void COutputLog::DropOverflow() {
    if (m_nMaxLines == 0) return;
    // Never drops the line just added, even for capacity figures below 2.
    const std::size_t keep = static_cast<std::size_t>(std::max(1, m_nMaxLines - 1));
    while (m_lines.size() > keep) m_lines.pop_front();
}
