/*
 * Builds tiny files in many image formats whose headers claim kBombWidth by kBombHeight pixels but
 * that carry almost no pixel data. PNG and BMP start from a real 8 by 8 picture with the size
 * fields overwritten; the other binary formats are put together byte by byte, and the simple ones
 * are little more than header text. The helper used decides the byte order, and the wrong one
 * would state another size. MakeImageBombs collects the results with a name for each.
 */
#include "ImageBombs.h"

#include <cstdint>
#include <opencv2/imgcodecs.hpp>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void Append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void Be(Bytes& bytes, std::uint32_t value, int size) {
    // `*` binds tighter than `>>`, so the shift is 8 * i bits. 0x1234 in two bytes gives 12 34
    // here and 34 12 in Le.
    for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<unsigned char>(value >> 8 * i));
}

void Le(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> 8 * i));
}

void PatchBe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    // Overwrites in place, so the vector must already hold at + 4 bytes.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> 8 * (3 - i));
}

void PatchLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> 8 * i);
}

Bytes Encoded(const std::string& extension) {
    Bytes bytes;
    cv::imencode(extension, cv::Mat(8, 8, CV_8UC3, cv::Scalar(10, 20, 30)), bytes);
    return bytes;
}

Bytes Png() {
    Bytes bytes = Encoded(".png");
    // The 8-byte signature and the chunk's length and type, 4 bytes each, come first, so width is
    // at 16 and height at 20.
    PatchBe32(bytes, 16, kBombWidth);
    PatchBe32(bytes, 20, kBombHeight);
    return bytes;
}

Bytes Bmp() {
    Bytes bytes = Encoded(".bmp");
    // Width and height follow the 14-byte file header and the 4-byte size of the info header.
    PatchLe32(bytes, 18, kBombWidth);
    PatchLe32(bytes, 22, kBombHeight);
    return bytes;
}

// One strip of 8-bit grey; the strip's bytes are far fewer than the size asks for.
Bytes Tiff(bool bBigEndian) {
    Bytes b = Text(bBigEndian ? "MM" : "II");
    auto put = [&](std::uint32_t value, int size) {
        bBigEndian ? Be(b, value, size) : Le(b, value, size);
    };
    put(42, 2);
    // The directory starts right after this 8-byte header.
    put(8, 4);
    // Tag, field type (3 short, 4 long) and value, with the tags in ascending order as TIFF asks.
    // 256 and 257 are width and height; 273, the strip's offset, is filled in below, and 279
    // states 16 bytes of data.
    const std::uint32_t entries[][3] = {{256, 4, kBombWidth}, {257, 4, kBombHeight}, {258, 3, 8},
                                        {259, 3, 1},          {262, 3, 1},           {273, 4, 0},
                                        {277, 3, 1},          {278, 4, kBombHeight}, {279, 4, 16}};
    // Header, entry count, nine entries of 12 bytes and the next-directory offset: 8 + 2 + 108 + 4
    // = 122, where the strip's bytes start. Another entry would change this sum and the count
    // written next.
    const std::uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
    put(9, 2);
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(1, 4);
        const std::uint32_t value = entry[0] == 273 ? dataAt : entry[2];
        if (entry[1] == 3) {  // a short sits in the first two bytes of the value field
            put(value, 2);
            put(0, 2);
        } else {
            put(value, 4);
        }
    }
    put(0, 4);
    b.resize(b.size() + 16, 0x80);
    return b;
}

Bytes Riff(const std::string& chunk, const Bytes& payload) {
    Bytes b = Text("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for WEBP, 8 for the chunk header, then the
    // payload. Payloads need an even length, as no padding byte is added.
    Le(b, static_cast<std::uint32_t>(12 + payload.size()), 4);
    Append(b, Text("WEBP" + chunk));
    Le(b, static_cast<std::uint32_t>(payload.size()), 4);
    Append(b, payload);
    return b;
}

Bytes WebpLossless() {
    Bytes payload = {0x2F};
    // Both sizes are stored minus one in 14 bits each, so neither may pass 16384.
    Le(payload, (kBombWidth - 1) | ((kBombHeight - 1) << 14), 4);
    payload.resize(16, 0);
    return Riff("VP8L", payload);
}

Bytes WebpBareLossless() {
    Bytes stream = {0x2F};
    Le(stream, (kBombWidth - 1) | ((kBombHeight - 1) << 14), 4);
    stream.resize(40, 0);
    return stream;
}

Bytes WebpLossy() {
    Bytes payload = {0x10, 0x02, 0x00, 0x9D, 0x01, 0x2A};  // key frame, start code
    Le(payload, kBombWidth, 2);
    Le(payload, kBombHeight, 2);
    payload.resize(20, 0);
    return Riff("VP8 ", payload);
}

Bytes WebpExtended() {
    Bytes payload = {0, 0, 0, 0};
    Le(payload, kBombWidth - 1, 3);
    Le(payload, kBombHeight - 1, 3);
    return Riff("VP8X", payload);
}

Bytes SunRaster() {
    Bytes b;
    for (std::uint32_t word :
         {0x59A66A95u, std::uint32_t(kBombWidth), std::uint32_t(kBombHeight), 24u, 0u, 1u, 0u, 0u})
        Be(b, word, 4);
    b.resize(b.size() + 16, 0);
    return b;
}

// A codestream with its size marker only; `offset` shifts the image area's origin.
Bytes J2kCodestream(std::uint32_t offset) {
    Bytes b = {0xFF, 0x4F, 0xFF, 0x51};
    Be(b, 41, 2);  // marker length for one component
    Be(b, 0, 2);
    // The width is the first value minus the third: kBombWidth + 100 - 100 is still kBombWidth. A
    // reader that ignores the origin would be off by the offset.
    for (std::uint32_t value : {kBombWidth + offset, kBombHeight + offset, offset, offset,
                                std::uint32_t(kBombWidth), std::uint32_t(kBombHeight), 0u, 0u})
        Be(b, value, 4);
    Be(b, 1, 2);
    Append(b, {7, 1, 1});
    Append(b, {0xFF, 0xD9});
    return b;
}

Bytes Box(const std::string& type, const Bytes& payload) {
    Bytes b;
    // The length counts the box's own 8-byte head.
    Be(b, static_cast<std::uint32_t>(8 + payload.size()), 4);
    Append(b, Text(type));
    Append(b, payload);
    return b;
}

Bytes Jp2() {
    Bytes b = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    // The explicit length 12 is needed because the literal has NULs inside.
    Append(b, Box("ftyp", Text(std::string("jp2 \0\0\0\0jp2 ", 12))));
    Bytes header;  // the picture header box states a small size; the codestream rules
    Be(header, 8, 4);
    Be(header, 8, 4);
    Append(header, {0, 1, 7, 7, 0, 0});
    Append(b, Box("jp2h", Box("ihdr", header)));
    Append(b, Box("jp2c", J2kCodestream(100)));
    return b;
}

void ExrAttribute(Bytes& b, const std::string& name, const std::string& type, const Bytes& value) {
    Append(b, Text(name));
    b.push_back(0);
    Append(b, Text(type));
    b.push_back(0);
    Le(b, static_cast<std::uint32_t>(value.size()), 4);
    Append(b, value);
}

Bytes Exr() {
    Bytes b = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    Bytes channels = Text("Y");
    channels.push_back(0);
    Le(channels, 1, 4);  // half
    Le(channels, 0, 4);
    Le(channels, 1, 4);
    Le(channels, 1, 4);
    channels.push_back(0);
    ExrAttribute(b, "channels", "chlist", channels);
    ExrAttribute(b, "compression", "compression", {0});
    Bytes window;
    // 0xFFFFFF9C is -100 as a signed 32-bit number. Both ends are inclusive, so the width is
    // (kBombWidth - 101) + 100 + 1 = kBombWidth.
    for (std::uint32_t value : {0xFFFFFF9Cu, 0u, std::uint32_t(kBombWidth - 101),
                                std::uint32_t(kBombHeight - 1)})  // x from -100
        Le(window, value, 4);
    ExrAttribute(b, "dataWindow", "box2i", window);
    ExrAttribute(b, "displayWindow", "box2i", window);
    ExrAttribute(b, "lineOrder", "lineOrder", {0});
    // The little-endian bytes of 1.0f, 0x3F800000.
    ExrAttribute(b, "pixelAspectRatio", "float", {0, 0, 0x80, 0x3F});
    ExrAttribute(b, "screenWindowCenter", "v2f", Bytes(8, 0));
    ExrAttribute(b, "screenWindowWidth", "float", {0, 0, 0x80, 0x3F});
    b.push_back(0);
    b.resize(b.size() + 16, 0);
    return b;
}

}  // namespace

std::vector<ImageBomb> MakeImageBombs() {
    // Shared by the headers that put width first with a space between; pam and hdr lay out the two
    // numbers in their own way.
    const std::string size = std::to_string(kBombWidth) + " " + std::to_string(kBombHeight);
    return {
        {"png", Png()},
        {"bmp", Bmp()},
        {"tiff little-endian", Tiff(false)},
        {"tiff big-endian", Tiff(true)},
        {"webp lossless", WebpLossless()},
        {"webp lossy", WebpLossy()},
        {"webp bare lossless bitstream", WebpBareLossless()},
        {"webp extended", WebpExtended()},
        {"pbm", Text("P4\n# a comment\n" + size + "\n")},
        {"pgm plain", Text("P2 " + size + " 255\n1 2 3\n")},
        {"ppm", Text("P6\n" + size + "\n255\n")},
        {"pam",
         Text("P7\nWIDTH " + std::to_string(kBombWidth) + "\nHEIGHT " +
              std::to_string(kBombHeight) + "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n")},
        {"pfm", Text("PF\n" + size + "\n-1.0\n")},
        {"hdr", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(kBombHeight) +
                     " +X " + std::to_string(kBombWidth) + "\n\x02\x02")},
        {"sun raster", SunRaster()},
        {"jpeg 2000 codestream", J2kCodestream(0)},
        {"jp2", Jp2()},
        {"openexr", Exr()},
    };
}
