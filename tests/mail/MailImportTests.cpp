#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "commands/MailImport.h"
#include "mail/ContentHash.h"
#include "sampleset/ZorvDoc.h"
#include "platform/TextCodec.h"
#include "tests/TempDir.h"
#include "tests/mail/MailText.h"

namespace fs = std::filesystem;
using namespace mailtext;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Imported {
    bool bDone = false;
    std::string error;
    MailImportSummary summary;
    std::vector<std::string> log;
};

Imported Import(const fs::path& folder, const std::vector<fs::path>& mailboxes, bool spam,
                int category = 1) {
    MailImportOptions options;
    options.folder = folder.string();
    for (const fs::path& box : mailboxes) options.mailboxes.push_back(box.string());
    options.bSpam = spam;
    options.category = category;
    Imported result;
    CMailImport import(options, [&](const std::string& line) { result.log.push_back(line); });
    result.bDone = import.Run(result.error);
    result.summary = import.Summary();
    return result;
}

// The document's names with their labels.
std::map<std::string, int> Listed(const fs::path& document) {
    CZorvDoc doc;
    std::string error;
    EXPECT_TRUE(doc.OnOpenDocument(document.string(), error)) << error;
    std::map<std::string, int> names;
    for (int i = 0; i < doc.m_sampleSet.m_nImages; ++i)
        names[zv::PathToNarrow(doc.m_sampleSet.GetFileName(i))] = doc.m_sampleSet.GetLabel(i);
    return names;
}

std::set<std::string> FolderFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(MailImport, WritesEachImageOnceUnderTheLabelRuleAndListsIt) {
    TempDir dir;
    const Bytes png = Encode(Picture(1), ".png"), jpeg = Encode(Picture(2), ".jpg");
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};  // no image: too short to decode
    // The same PNG comes twice: in a nested part and in a forwarded message. Its file name
    // would climb out of the folder, and is never used.
    const std::string first = Message(
        "one", Multipart("a", {TextPart("hi"), Multipart("b", {ImagePart(png, "image/png",
                                                                         "../../escape.png")})}));
    const std::string second = Message(
        "two, \"quoted\"", Multipart("c", {ImagePart(jpeg, "application/octet-stream"),
                                           ImagePart(gif, "image/gif"),
                                           Forwarded(Message("inner", ImagePart(png)))}));
    std::ofstream(dir.path / "spam.mbox", std::ios::binary) << Mbox({first, second});
    const fs::path folder = dir.path / "samples";
    fs::create_directories(folder);
    cv::imwrite((folder / "zzz_own.jpg").string(), Picture(3));  // there before: listed too

    const Imported r = Import(folder, {dir.path / "spam.mbox"}, true, 3);
    ASSERT_TRUE(r.bDone) << r.error;
    const std::string pngName = "3mail_" + zv::ContentHash(png) + ".png";
    const std::string jpegName = "3mail_" + zv::ContentHash(jpeg) + ".jpg";
    EXPECT_EQ(FolderFiles(folder), (std::set<std::string>{pngName, jpegName, "zzz_own.jpg",
                                                          "samples.zvn", "mail-sources.csv"}));
    EXPECT_FALSE(fs::exists(dir.path / "escape.png"));
    EXPECT_EQ(ReadFile(folder / pngName), std::string(png.begin(), png.end()));
    EXPECT_EQ(r.summary.messages, 2);
    EXPECT_EQ(r.summary.written, 2);
    EXPECT_EQ(r.summary.duplicates, 1);
    EXPECT_EQ(Listed(folder / "samples.zvn"),
              (std::map<std::string, int>{{jpegName, 3}, {pngName, 3}, {"zzz_own.jpg", -1}}));
    EXPECT_EQ(ReadFile(folder / "mail-sources.csv"),
              "file,message_id,mailbox,part\n" + pngName + ",one@example.invalid," +
                  (dir.path / "spam.mbox").string() + ",2.1\n" + jpegName +
                  ",\"two, \"\"quoted\"\"@example.invalid\"," + (dir.path / "spam.mbox").string() +
                  ",1\n" + pngName + ",\"two, \"\"quoted\"\"@example.invalid\"," +
                  (dir.path / "spam.mbox").string() + ",3.1\n");
    const std::string log = [&] {
        std::string all;
        for (const auto& line : r.log) all += line + "\n";
        return all;
    }();
    EXPECT_NE(log.find("message 2, part 2 skipped: a gif image that cannot be read"),
              std::string::npos) << log;
    EXPECT_NE(log.find("Read 2 messages from 1 mailboxes: 2 images written, 1 duplicates, "
                       "2 parts skipped, 0 messages could not be parsed"),
              std::string::npos) << log;
    EXPECT_NE(log.find("1 parts skipped: not an image"), std::string::npos) << log;
}

TEST(MailImport, ExtendsTheFolderFromMaildirsAndSingleFilesAndKeepsImagesOnce) {
    TempDir dir;
    const Bytes a = Encode(Picture(4), ".png"), b = Encode(Picture(5), ".bmp");
    fs::create_directories(dir.path / "md" / "new");
    std::ofstream(dir.path / "md" / "new" / "1.x", std::ios::binary) << Message("m1", ImagePart(a));
    std::ofstream(dir.path / "one.eml", std::ios::binary) << ToCrlf(Message("m2", ImagePart(b)));
    std::ofstream(dir.path / "junk.eml", std::ios::binary) << "\x01\x02 no mail";
    const fs::path folder = dir.path / "normal";

    const Imported first = Import(folder, {dir.path / "md"}, false);
    ASSERT_TRUE(first.bDone) << first.error;
    const std::string nameA = "zzz_mail_" + zv::ContentHash(a) + ".png";
    const std::string nameB = "zzz_mail_" + zv::ContentHash(b) + ".bmp";
    EXPECT_EQ(Listed(folder / "normal.zvn"), (std::map<std::string, int>{{nameA, -1}}));

    // The same image copied in by hand under another name counts as there already.
    fs::copy_file(folder / nameA, folder / "zzz_copy.png");
    fs::remove(folder / nameA);
    const Imported second =
        Import(folder, {dir.path / "md", dir.path / "one.eml", dir.path / "junk.eml",
                        dir.path / "missing"}, false);
    ASSERT_TRUE(second.bDone) << second.error;
    EXPECT_EQ(second.summary.messages, 3);
    EXPECT_EQ(second.summary.written, 1);
    EXPECT_EQ(second.summary.duplicates, 1);
    EXPECT_EQ(second.summary.unparsable, 1);
    EXPECT_EQ(second.summary.unreadableMailboxes, 1);
    EXPECT_FALSE(fs::exists(folder / nameA));
    EXPECT_EQ(Listed(folder / "normal.zvn"),
              (std::map<std::string, int>{{nameA, -1}, {nameB, -1}, {"zzz_copy.png", -1}}));
    const std::string sources = ReadFile(folder / "mail-sources.csv");
    EXPECT_EQ(sources.find("file,message_id"), 0u);
    EXPECT_NE(sources.find("zzz_copy.png,m1@example.invalid"), std::string::npos) << sources;
    EXPECT_NE(sources.find(nameB + ",m2@example.invalid"), std::string::npos) << sources;

    // Once more: nothing new, and no row twice.
    const Imported third = Import(folder, {dir.path / "one.eml"}, false);
    ASSERT_TRUE(third.bDone);
    EXPECT_EQ(third.summary.written, 0);
    EXPECT_EQ(ReadFile(folder / "mail-sources.csv"), sources);
}

TEST(MailImport, RefusesADocumentItCannotRead) {
    TempDir dir;
    const fs::path folder = dir.path / "set";
    fs::create_directories(folder);
    std::ofstream(folder / "set.zvn", std::ios::binary) << "\xFF\xFF\xFF\xFF";
    std::ofstream(dir.path / "m.eml", std::ios::binary) << Message("m", ImagePart(Encode(Picture(6), ".png")));
    const Imported r = Import(folder, {dir.path / "m.eml"}, true);
    EXPECT_FALSE(r.bDone);
    EXPECT_NE(r.error.find("cannot read the document"), std::string::npos) << r.error;
    EXPECT_EQ(ReadFile(folder / "set.zvn"), "\xFF\xFF\xFF\xFF");
}

// Images decode in batches while later messages are read: across batches a copy is still
// kept once, nothing is lost, and the log keeps the order of the mailbox.
TEST(MailImport, ALongMailboxKeepsItsOrderAcrossTheDecodingBatches) {
    TempDir dir;
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};  // no image: too short to decode
    std::vector<std::string> messages;
    std::set<std::string> names;
    for (int m = 0; m < 600; ++m) {
        const Bytes image = Encode(Picture(m % 300), ".png");  // each picture twice
        names.insert("1mail_" + zv::ContentHash(image) + ".png");
        std::vector<std::string> parts = {ImagePart(image)};
        if (m % 200 == 7) parts.push_back(ImagePart(gif, "image/gif"));
        messages.push_back(Message("m" + std::to_string(m), Multipart("b", parts)));
    }
    std::ofstream(dir.path / "spam.mbox", std::ios::binary) << Mbox(messages);
    const fs::path folder = dir.path / "samples";

    const Imported r = Import(folder, {dir.path / "spam.mbox"}, true);
    ASSERT_TRUE(r.bDone) << r.error;
    EXPECT_EQ(r.summary.messages, 600);
    EXPECT_EQ(r.summary.written + r.summary.duplicates, 600);
    EXPECT_EQ(static_cast<std::size_t>(r.summary.written), names.size());
    EXPECT_EQ(r.summary.skipped, 3);
    std::vector<std::string> skips;
    for (const std::string& line : r.log)
        if (line.find("skipped: a gif image") != std::string::npos)
            skips.push_back(line.substr(line.find("message "),
                                        line.find(" that cannot") - line.find("message ")));
    EXPECT_EQ(skips, (std::vector<std::string>{
                         "message 8, part 2 skipped: a gif image",
                         "message 208, part 2 skipped: a gif image",
                         "message 408, part 2 skipped: a gif image"}));
    std::set<std::string> files = FolderFiles(folder);
    files.erase("samples.zvn");
    files.erase("mail-sources.csv");
    EXPECT_EQ(files, names);
}
