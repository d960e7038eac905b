#pragma once
#include <cstdio>
#include <string>

// Prints log lines as they come. On a terminal a replacing line overwrites the previous one;
// elsewhere every line stands on its own.
class CConsoleLog {
  public:
    explicit CConsoleLog(std::FILE* out);
    ~CConsoleLog();
    CConsoleLog(const CConsoleLog&) = delete;
    CConsoleLog& operator=(const CConsoleLog&) = delete;

    void OnLine(const std::string& text, bool bNewLine);
    // Ends a line left open on a terminal.
    void Finish();
    // Why the output could not be written (a full disk, a closed pipe); empty while it could.
    const std::string& GetWriteError() const { return m_strWriteError; }

  private:
    void CheckWritten();

    std::FILE* m_out;
    bool m_bTerminal;
    bool m_bLineOpen = false;
    std::string m_strWriteError;
};
