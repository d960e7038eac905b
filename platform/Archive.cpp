/*
 * Stores and loads 16-bit and 32-bit numbers, low byte first, over a file or, for storing only, a
 * caller's string. The typed methods go through WriteBytes and ReadBytes, which check the
 * direction and throw on failed or short transfers. Code storing to a file should end with Close,
 * which reports errors that show only when buffered bytes are flushed.
 */
#include "Archive.h"

namespace zv {

CArchive::CArchive(const std::string& path, Mode mode) : m_mode(mode), m_path(path) {
    const auto flags = mode == Mode::kStore ? std::ios::out | std::ios::binary | std::ios::trunc
                                            : std::ios::in | std::ios::binary;
    m_file.open(path, flags);
    if (!m_file.is_open())
        throw CArchiveException(CArchiveException::Cause::kOpenFailed, "cannot open " + path);
}

// The string is borrowed and must outlive the archive. No file is opened, so Close returns at
// once.
CArchive::CArchive(std::string& memory) : m_mode(Mode::kStore), m_pMemory(&memory) {}

void CArchive::WriteInt32(std::int32_t value) {
    // Split by shifts, the layout does not depend on the machine: 0x12345678 is written as 78 56
    // 34 12.
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    WriteBytes(bytes, 4);
}

void CArchive::WriteChar16(char16_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8)};
    WriteBytes(bytes, 2);
}

std::int32_t CArchive::ReadInt32() {
    unsigned char b[4];
    ReadBytes(b, 4);
    // The top byte is widened to unsigned first; as a promoted int, a value of 128 or more would
    // be shifted into the sign bit.
    const std::uint32_t u =
        b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<std::int32_t>(u);
}

char16_t CArchive::ReadChar16() {
    unsigned char b[2];
    ReadBytes(b, 2);
    return static_cast<char16_t>(b[0] | (b[1] << 8));
}

void CArchive::Close() {
    if (!m_file.is_open()) return;
    if (IsStoring()) m_file.flush();
    // The state is taken after the flush but before close, and checked again after it, as closing
    // can fail too. The file is closed before the throw, so a second Close does nothing.
    const bool failed = IsStoring() && !m_file.good();
    m_file.close();
    if (failed || (IsStoring() && m_file.fail()))
        throw CArchiveException(CArchiveException::Cause::kWriteError, "cannot write " + m_path);
}

void CArchive::WriteBytes(const unsigned char* bytes, std::size_t n) {
    if (!IsStoring())
        throw CArchiveException(CArchiveException::Cause::kWriteError, "archive is loading");
    if (m_pMemory != nullptr) {
        m_pMemory->append(reinterpret_cast<const char*>(bytes), n);
        return;
    }
    m_file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    if (!m_file.good())
        throw CArchiveException(CArchiveException::Cause::kWriteError, "cannot write " + m_path);
}

void CArchive::ReadBytes(unsigned char* bytes, std::size_t n) {
    if (!IsLoading())
        throw CArchiveException(CArchiveException::Cause::kReadError, "archive is storing");
    m_file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(n));
    // A short read always throws, so callers never get a number built from part of its bytes.
    if (static_cast<std::size_t>(m_file.gcount()) != n) {
        if (m_file.eof())
            throw CArchiveException(CArchiveException::Cause::kEndOfFile,
                                    "unexpected end of " + m_path);
        throw CArchiveException(CArchiveException::Cause::kReadError, "cannot read " + m_path);
    }
}

}  // namespace zv
