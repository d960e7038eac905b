#pragma once
#include <algorithm>
#include <deque>
#include <utility>

// The most recent lines of a log, bounded by a capacity figure M: at most M - 1 lines are kept
// (at least the newest one); M = 0 keeps every line. The log model and the log pane share it,
// so both drop the same lines.
template <class Line>
class CBoundedLines {
  public:
    // Sets M and drops the oldest lines that no longer fit; returns how many were dropped.
    int SetCapacity(int maxLines) {
        m_nMaxLines = std::max(0, maxLines);
        return DropOverflow();
    }
    int GetCapacity() const { return m_nMaxLines; }

    // Appends a line, or replaces the newest one when bNewLine is false (appends when there is
    // none); returns how many of the oldest lines were dropped to make room.
    int Add(Line text, bool bNewLine) {
        if (!bNewLine && !m_lines.empty()) m_lines.pop_back();
        m_lines.push_back(std::move(text));
        return DropOverflow();
    }

    const std::deque<Line>& GetLines() const { return m_lines; }

  private:
    int DropOverflow() {
        if (m_nMaxLines == 0) return 0;
        // Never drops the line just added, even for capacity figures below 2.
        const std::size_t keep = static_cast<std::size_t>(std::max(1, m_nMaxLines - 1));
        int dropped = 0;
        for (; m_lines.size() > keep; ++dropped) m_lines.pop_front();
        return dropped;
    }

    int m_nMaxLines = 0;
    std::deque<Line> m_lines;
};
