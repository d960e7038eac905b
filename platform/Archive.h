#pragma once
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zv {

// Raised by CArchive when a read runs past the end of the file or a read or write fails.
class CArchiveException : public std::runtime_error {
  public:
    enum class Cause { kEndOfFile, kReadError, kWriteError, kOpenFailed, kBadFormat };
    CArchiveException(Cause cause, const std::string& what)
        : std::runtime_error(what), m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

  private:
    Cause m_cause;
};

// Little-endian binary stream over one file, either storing or loading.
class CArchive {
  public:
    enum class Mode { kStore, kLoad };

    // Opens the file; throws CArchiveException when it cannot be opened.
    CArchive(const std::string& path, Mode mode);
    // A storing archive that appends to `memory`, so that a file can be written in one step.
    explicit CArchive(std::string& memory);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == Mode::kStore; }
    bool IsLoading() const { return m_mode == Mode::kLoad; }

    void WriteInt32(std::int32_t value);
    void WriteChar16(char16_t value);
    std::int32_t ReadInt32();
    char16_t ReadChar16();

    // Flushes and closes a storing archive; throws when any write failed.
    void Close();

  private:
    void WriteBytes(const unsigned char* bytes, std::size_t n);
    void ReadBytes(unsigned char* bytes, std::size_t n);

    Mode m_mode;
    std::string m_path;
    std::fstream m_file;
    std::string* m_pMemory = nullptr;
};

}  // namespace zv
