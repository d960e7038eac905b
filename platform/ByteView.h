/*
 * A bounds-checked window on bytes owned elsewhere, for reading binary file headers in either byte
 * order. It holds just a pointer and a length, so the bytes must stay in place while the view, or
 * one made from it by From, is in use.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

// Reads fixed-size numbers from a file's bytes; a read past the end gives 0, so header readers
// check Has() for what they need and stay simple otherwise.
class CByteView {
  public:
    explicit CByteView(const std::vector<unsigned char>& bytes)
        : m_data(bytes.data()), m_size(bytes.size()) {}
    CByteView(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Size() const { return m_size; }
    bool Has(std::size_t at, std::size_t count) const {
        // Written as a subtraction because at + count could wrap around for huge values. With 10
        // bytes, Has(8, 2) holds and Has(8, 3) does not.
        return at <= m_size && count <= m_size - at;
    }
    unsigned char At(std::size_t at) const { return at < m_size ? m_data[at] : 0; }
    const unsigned char* Data() const { return m_data; }
    // The bytes from `at` on; empty when `at` lies beyond the end.
    CByteView From(std::size_t at) const {
        // Offsets in the new view count from 0 again.
        return at <= m_size ? CByteView(m_data + at, m_size - at) : CByteView(m_data, 0);
    }
    bool StartsWith(const char* text, std::size_t count, std::size_t at = 0) const {
        // `count` gives the length, so the text may contain zero bytes; a terminator is not
        // compared.
        if (!Has(at, count)) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (m_data[at + i] != static_cast<unsigned char>(text[i])) return false;
        return true;
    }

    std::uint64_t Big(std::size_t at, int count) const {
        // A number that is only partly inside gives 0, not the bytes that are there.
        if (!Has(at, static_cast<std::size_t>(count))) return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | m_data[at + i];
        return value;
    }
    std::uint64_t Little(std::size_t at, int count) const {
        if (!Has(at, static_cast<std::size_t>(count))) return 0;
        std::uint64_t value = 0;
        // Runs from the last byte down, so the first ends up lowest: bytes 01 02 give 513 here and
        // 258 from Big.
        for (int i = count - 1; i >= 0; --i) value = (value << 8) | m_data[at + i];
        return value;
    }
    std::uint32_t Be16(std::size_t at) const { return static_cast<std::uint32_t>(Big(at, 2)); }
    std::uint32_t Be32(std::size_t at) const { return static_cast<std::uint32_t>(Big(at, 4)); }
    std::uint32_t Le16(std::size_t at) const { return static_cast<std::uint32_t>(Little(at, 2)); }
    std::uint32_t Le32(std::size_t at) const { return static_cast<std::uint32_t>(Little(at, 4)); }

  private:
    const unsigned char* m_data;
    std::size_t m_size;
};

}  // namespace zv
