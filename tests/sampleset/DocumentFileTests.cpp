/*
 * Saves and opens CZorvDoc documents in temporary folders and compares the bytes on disk and the
 * sample set in memory with what is expected. A document starts with a 32-bit count; each record
 * after it is a name in 16-bit units ended by a line feed, then width, height and label as 32-bit
 * little-endian values. The failure tests first put a known file or set in place, make a call
 * fail, and check that the old state is still there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <cerrno>

#include "platform/Archive.h"
#include "platform/FileReplace.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes half of what it is given, then fails as a full disk does.
ssize_t FailHalfway(int fd, const void* data, size_t size) {
    // A short count is no error, so a caller that goes on with the rest comes back with less each
    // time. Of 8 bytes, 4, 2 and 1 are written, and the call for the last byte fails.
    if (size > 1) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}

// Sizes follow the order of the arguments, not the sorted order of the set: the first name gets 10
// by 11, the next 11 by 12. A size that lands on the wrong sample therefore shows. AddSample
// leaves m_nImages alone, so it is set here.
void AddSamples(CSampleSet& set, std::initializer_list<const char16_t*> names) {
    int size = 10;
    for (const auto* name : names) set.AddSample(name, size, size + 1, true), ++size;
    set.m_nImages = static_cast<int>(set.m_fileNames.size());
}

}  // namespace

TEST(DocumentFile, TheOneSampleExampleIsThirtyBytes) {
    TempDir dir;
    CZorvDoc doc;
    doc.m_sampleSet.AddSample(u"1a.jpg", 640, 480, true);
    doc.m_sampleSet.m_nImages = 1;
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument((dir.path / "one.zvn").string(), error)) << error;
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // It is 4 for the count, 12 for six name units, 2 for the line feed and 12 for 640 (0x0280),
    // 480 (0x01E0) and label 1.
    const std::string expected(
        "\x01\x00\x00\x00"
        "1\0a\0.\0j\0p\0g\0"
        "\n\0"
        "\x80\x02\x00\x00"
        "\xE0\x01\x00\x00"
        "\x01\x00\x00\x00",
        30);
    EXPECT_EQ(ReadBytes(dir.path / "one.zvn"), expected);
}

TEST(DocumentFile, RoundTripKeepsOrderSizesAndStoredLabels) {
    TempDir dir;
    CZorvDoc doc;
    AddSamples(doc.m_sampleSet, {u"zzz_a.jpg", u"3b.jpg", u"photo.jpg", u"caf\u00e9.jpg"});
    // Sorted, the set is 3b, café, photo, zzz_a, so index 3 is zzz_a.jpg and index 2 is photo.jpg.
    // Both get labels their names do not give, so labels derived from the names on reading would
    // fail below.
    ASSERT_TRUE(doc.m_sampleSet.SetLabel(3, 4));  // a corrected label survives the file
    ASSERT_TRUE(doc.m_sampleSet.SetLabel(2, -1));
    std::string error;
    const std::string path = (dir.path / "set.zvn").string();
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;

    CZorvDoc read;
    // Neither value is in the file: opening has to replace them with the document's own folder and
    // an empty pattern.
    read.m_sampleSet.SetFolder(u"/elsewhere/", u"*.jpg");
    ASSERT_TRUE(read.OnOpenDocument(path, error)) << error;
    const CSampleSet& a = doc.m_sampleSet;
    const CSampleSet& b = read.m_sampleSet;
    EXPECT_EQ(b.m_fileNames, a.m_fileNames);
    EXPECT_EQ(b.m_widths, a.m_widths);
    EXPECT_EQ(b.m_heights, a.m_heights);
    EXPECT_EQ(b.m_labels, (std::vector<int>{3, 0, -1, 4}));
    EXPECT_EQ(b.m_nImages, 4);
    EXPECT_EQ(b.m_nSpam, 3);
    EXPECT_EQ(b.m_nNormal, 1);
    EXPECT_EQ(b.m_strFolder, dir.path.u16string() + u"/");
    EXPECT_EQ(b.m_strPattern, u"");
}

TEST(DocumentFile, ReadsDuplicatesCarriageReturnsAndEmptySets) {
    TempDir dir;
    // Two records with the same name, the second ended by CR LF.
    const std::string twice(
        "\x02\x00\x00\x00"
        "a\0\n\0"
        "\x01\0\0\0\x02\0\0\0\x00\0\0\0"
        "a\0\r\0\n\0"
        "\x03\0\0\0\x04\0\0\0\x00\0\0\0",
        38);
    WriteBytes(dir.path / "twice.zvn", twice);
    CZorvDoc doc;
    std::string error;
    ASSERT_TRUE(doc.OnOpenDocument((dir.path / "twice.zvn").string(), error)) << error;
    // Records are appended as they stand, so both equal names are kept. The line feed after the
    // carriage return belongs to the end of the name; taken as data, it would shift the width that
    // follows.
    EXPECT_EQ(doc.m_sampleSet.m_fileNames, (std::vector<std::u16string>{u"a", u"a"}));
    EXPECT_EQ(doc.m_sampleSet.m_widths, (std::vector<int>{1, 3}));
    EXPECT_EQ(doc.m_sampleSet.m_nImages, 2);

    // A zero count alone is a full document. The same doc still holds two samples here, so opening
    // must also drop those.
    WriteBytes(dir.path / "empty.zvn", std::string(4, '\0'));
    ASSERT_TRUE(doc.OnOpenDocument((dir.path / "empty.zvn").string(), error)) << error;
    EXPECT_EQ(doc.m_sampleSet.m_nImages, 0);
    EXPECT_TRUE(doc.m_sampleSet.m_fileNames.empty());
}

TEST(DocumentFile, ATruncatedFileFailsAtEveryOffsetAndLosesNothingOfTheSetHeld) {
    TempDir dir;
    CZorvDoc doc;
    AddSamples(doc.m_sampleSet, {u"1a.jpg", u"2bb.jpg", u"zzz_c.jpg"});
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument((dir.path / "full.zvn").string(), error));
    const std::string bytes = ReadBytes(dir.path / "full.zvn");

    CZorvDoc held;
    AddSamples(held.m_sampleSet, {u"4d.jpg", u"zzz_e.jpg"});
    held.m_sampleSet.SetFolder(u"/samples/", u"*.jpg");
    held.m_sampleSet.SetLabel(0, 0);
    held.m_sampleSet.m_trainIndices = {1};
    held.m_strPathName = "/samples/held.zvn";
    held.SetModifiedFlag(true);
    // The full file has 90 bytes. Cuts at 4, 30 and 58 fall between records, where only the count
    // tells that something is missing; cut 0 lacks even the count. One held document goes through
    // all the cuts, so damage done by one would show in the later ones too.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const fs::path path = dir.path / "cut.zvn";
        WriteBytes(path, bytes.substr(0, cut));
        EXPECT_FALSE(held.OnOpenDocument(path.string(), error)) << "cut at " << cut;
        const CSampleSet& set = held.m_sampleSet;
        EXPECT_EQ(set.m_fileNames, (std::vector<std::u16string>{u"4d.jpg", u"zzz_e.jpg"}))
            << "cut at " << cut;
        EXPECT_EQ(set.m_labels, (std::vector<int>{0, -1}));
        EXPECT_EQ(set.m_nImages, 2);
        EXPECT_EQ(set.m_nSpam, 1);
        EXPECT_EQ(set.m_nNormal, 1);
        EXPECT_EQ(set.m_trainIndices, std::vector<int>{1});
        EXPECT_EQ(set.m_strFolder, u"/samples/");
        EXPECT_EQ(set.m_strPattern, u"*.jpg");
        EXPECT_EQ(held.m_strPathName, "/samples/held.zvn");
        EXPECT_TRUE(held.IsModified());
    }
}

TEST(DocumentFile, NewOpenAndSaveLeaveTheDocumentUnmodified) {
    TempDir dir;
    CZorvDoc doc;
    AddSamples(doc.m_sampleSet, {u"1a.jpg"});
    const std::string path = (dir.path / "m.zvn").string();
    std::string error;
    // Raised before each call, so that the check shows the call itself cleared it.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
    EXPECT_FALSE(doc.IsModified());
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnOpenDocument(path, error)) << error;
    EXPECT_FALSE(doc.IsModified());
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.IsModified());
}

TEST(DocumentFile, RejectsNegativeAndAbsurdCountsAndEndlessNames) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative count", std::string("\xFF\xFF\xFF\xFF", 4)},
        {"absurd count", std::string("\xFF\xFF\xFF\x7F"
                                     "a\0\n\0"
                                     "\1\0\0\0\1\0\0\0\0\0\0\0",
                                     20)},
        {"endless name", std::string("\x01\0\0\0", 4) + std::string(2 * 40000, 'x')},
    };
    // The counts are -1 and 2147483647, the second followed by a single record. The last file
    // promises one record, but its name runs for 40000 units without an end.
    for (const Case& c : cases) {
        WriteBytes(dir.path / "bad.zvn", c.bytes);
        CZorvDoc doc;
        std::string error;
        EXPECT_FALSE(doc.OnOpenDocument((dir.path / "bad.zvn").string(), error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(doc.m_sampleSet.m_nImages, static_cast<int>(doc.m_sampleSet.m_fileNames.size()))
            << c.what;
    }
}

TEST(DocumentFile, AFailedSaveKeepsThePreviousFile) {
    TempDir dir;
    CZorvDoc doc;
    AddSamples(doc.m_sampleSet, {u"1a.jpg"});
    const fs::path path = dir.path / "keep.zvn";
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path.string(), error));
    const std::string before = ReadBytes(path);

    // With a second sample the new bytes would differ, so an overwritten file cannot pass for the
    // old one.
    AddSamples(doc.m_sampleSet, {u"2b.jpg"});
    zv::SetWriteFunctionForTesting(&FailHalfway);  // the disk fills up part-way
    const bool saved = doc.OnSaveDocument(path.string(), error);
    // Taken back before the checks, so that later saves write normally whatever the outcome here.
    zv::SetWriteFunctionForTesting(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 1) << "no temporary file left";
}

// The format ends each name with a line feed (a carriage return ends it too), so such a name
// would read back as other records.
TEST(DocumentFile, NamesWithALineBreakAreNeitherLoadedNorSaved) {
    TempDir dir;
    CZorvDoc doc;
    CSampleSet& set = doc.m_sampleSet;
    set.SetFolder(zv::PathToWide(dir.path.string() + "/"), u"*.png");
    for (const char* name : {"1a\nb.png", "2c\r.png"}) {
        SCOPED_TRACE(name);
        // The image is valid and on disk under this name, so only the name can be the cause of the
        // skip.
        ASSERT_TRUE(
            cv::imwrite((dir.path / name).string(), cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9))));
        const auto outcome = set.ProbeAndAddImage(zv::PathToWide(name));
        EXPECT_EQ(outcome.kind, CSampleSet::ProbeOutcome::Kind::kSkipped);
        EXPECT_NE(outcome.reason.find("line break"), std::string::npos) << outcome.reason;
        EXPECT_EQ(set.m_nImages, 0);
    }

    AddSamples(set, {u"1a.jpg"});
    const fs::path path = dir.path / "set.zvn";
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path.string(), error)) << error;
    const std::string before = ReadBytes(path);
    // AddSample takes the name without the check that ProbeAndAddImage makes, so saving has to
    // make its own. Written out, the record would read back as the name zzz_x with the bytes of
    // "y." as its width.
    set.AddSample(u"zzz_x\ny.jpg", 5, 5, true);  // as a caller could still insert it
    set.m_nImages = 2;
    EXPECT_FALSE(doc.OnSaveDocument(path.string(), error));
    EXPECT_NE(error.find("line break"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path), before);
}
