/*
 * Finds the size of a TIFF's first image from its directory, without decoding pixels.
 * ReadTiffExtent takes the byte order and the variant from the first four bytes, follows the
 * offset to the first directory and scans its entries for the two sides. It does not check the
 * signature itself, so IsTiff has to come first.
 */
#include "TiffHeader.h"

#include <algorithm>

namespace zv {
namespace {

constexpr std::uint32_t kImageWidth = 256;
constexpr std::uint32_t kImageLength = 257;
constexpr std::uint32_t kShort = 3, kLong = 4, kLong8 = 16;

struct TiffLayout {
    bool bBigEndian;
    bool bBigTiff;
    std::uint64_t Read(const CByteView& bytes, std::uint64_t at, int count) const {
        // Offsets come from the file; the test is made before narrowing to size_t, so a huge one
        // cannot turn into a small valid one.
        if (at > bytes.Size()) return 0;
        const auto offset = static_cast<std::size_t>(at);
        return bBigEndian ? bytes.Big(offset, count) : bytes.Little(offset, count);
    }
};

}  // namespace

bool IsTiff(const CByteView& bytes) {
    return bytes.StartsWith("II*\0", 4) || bytes.StartsWith("MM\0*", 4) ||
           bytes.StartsWith("II+\0", 4) || bytes.StartsWith("MM\0+", 4);
}

std::optional<ImageExtent> ReadTiffExtent(const CByteView& bytes) {
    // The plus sign of BigTIFF is the third byte in little-endian files and the fourth in
    // big-endian ones.
    const TiffLayout tiff{bytes.At(0) == 'M', bytes.At(2) == '+' || bytes.At(3) == '+'};
    const std::uint64_t directory = tiff.bBigTiff ? tiff.Read(bytes, 8, 8) : tiff.Read(bytes, 4, 4);
    const int countSize = tiff.bBigTiff ? 8 : 2;
    const std::uint64_t entrySize = tiff.bBigTiff ? 20 : 12;
    const int valueSize = tiff.bBigTiff ? 8 : 4;
    if (directory < 8 || directory >= bytes.Size()) return std::nullopt;
    const std::uint64_t entries = tiff.Read(bytes, directory, countSize);
    // Bounding the count first keeps the product below from overflowing: 1200 bytes of classic
    // TIFF allow at most 100 entries.
    if (entries > bytes.Size() / entrySize) return std::nullopt;
    if (!bytes.Has(static_cast<std::size_t>(directory) + countSize,
                   static_cast<std::size_t>(entries * entrySize)))
        return std::nullopt;
    std::int64_t width = 0, height = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + countSize + i * entrySize;
        const std::uint64_t tag = tiff.Read(bytes, entry, 2);
        const std::uint64_t type = tiff.Read(bytes, entry + 2, 2);
        if (tag != kImageWidth && tag != kImageLength) continue;
        // A single value sits in the entry itself, in the first bytes of its value field.
        const std::uint64_t field = entry + 4 + valueSize;
        std::uint64_t value = 0;
        // The width read must match the type: a big-endian short of 640 fills the first two bytes,
        // and reading four would give 640 << 16.
        if (type == kShort)
            value = tiff.Read(bytes, field, 2);
        else if (type == kLong)
            value = tiff.Read(bytes, field, 4);
        else if (type == kLong8 && tiff.bBigTiff)
            value = tiff.Read(bytes, field, 8);
        else
            return std::nullopt;
        // Sides above 2^62 are as refused as any other huge one, without overflow.
        (tag == kImageWidth ? width : height) =
            static_cast<std::int64_t>(std::min<std::uint64_t>(value, 1ULL << 62));
    }
    // A tag that was not found leaves its side at 0; of a repeated tag, the last value counts.
    return PositiveExtent(width, height);
}

}  // namespace zv
