/*
 * Writes log lines to a C stream, flushing and checking after each one, and remembers the first
 * write failure for the caller to ask about.
 */
#include "ConsoleLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

CConsoleLog::CConsoleLog(std::FILE* out) : m_out(out), m_bTerminal(isatty(fileno(out)) != 0) {}

CConsoleLog::~CConsoleLog() {
    Finish();
}

void CConsoleLog::OnLine(const std::string& text, bool bNewLine) {
    if (!m_bTerminal) {
        std::fprintf(m_out, "%s\n", text.c_str());
        CheckWritten();
        return;
    }
    // The line stays open so that the next replacing line can overwrite it.
    if (m_bLineOpen) std::fputs(bNewLine ? "\n" : "\r\033[K", m_out);
    std::fputs(text.c_str(), m_out);
    m_bLineOpen = true;
    CheckWritten();
}

void CConsoleLog::Finish() {
    if (m_bLineOpen) std::fputs("\n", m_out);
    m_bLineOpen = false;
    CheckWritten();
}

void CConsoleLog::CheckWritten() {
    errno = 0;
    const bool ok = std::fflush(m_out) == 0 && !std::ferror(m_out);
    if (ok || !m_strWriteError.empty()) return;
    // The stream's error flag can be left from an earlier call while errno is 0 here; the generic
    // text still marks the failure.
    m_strWriteError = errno != 0 ? std::strerror(errno) : "write error";
}
