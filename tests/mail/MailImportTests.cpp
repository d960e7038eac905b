/*
 * Runs mail imports on mailboxes built in a temporary directory and checks what they leave in the
 * sample folder: the image files, the .zvn document with its labels, mail-sources.csv and
 * categories.csv, beside the summary and the log. Import wraps one run of CMailImport, while
 * Listed, FolderFiles and ReadFile look at the results on disk, so the counters are not taken on
 * their word. Names of imported images contain a hash of their bytes, which lets the tests work
 * out each expected name beforehand. Where a test imports several times into one folder, each run
 * builds on what the earlier ones left, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "commands/MailImport.h"
#include "mail/ContentHash.h"
#include "sampleset/ZorvDoc.h"
#include "platform/TextCodec.h"
#include "tests/TempDir.h"
#include "tests/mail/MailText.h"

namespace fs = std::filesystem;
using namespace mailtext;

namespace {

// Reads bytes without newline translation. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What one import left behind, copied out so that it outlives the CMailImport object.
struct Imported {
    bool bDone = false;
    std::string error;
    MailImportSummary summary;
    std::vector<std::string> log;
};

// One complete import. The log callback writes into the local result, which exists before the
// import and so is valid throughout the run. The summary is taken even when Run fails, and it is
// up to the caller to check bDone first.
Imported Import(const fs::path& folder, const std::vector<fs::path>& mailboxes, bool spam,
                int category = 1, const zv::MailLimits& limits = {},
                const std::string& categoryName = {}) {
    MailImportOptions options;
    options.categoryName = categoryName;
    options.folder = folder.string();
    for (const fs::path& box : mailboxes) options.mailboxes.push_back(box.string());
    options.bSpam = spam;
    options.category = category;
    options.limits = limits;
    Imported result;
    CMailImport import(options, [&](const std::string& line) { result.log.push_back(line); });
    result.bDone = import.Run(result.error);
    result.summary = import.Summary();
    return result;
}

// The document's names with their labels.
std::map<std::string, int> Listed(const fs::path& document) {
    // Reopens the document from disk, so the labels compared are the stored ones. The map sorts by
    // name, and expectations need not know the order of the entries in the document.
    CZorvDoc doc;
    std::string error;
    EXPECT_TRUE(doc.OnOpenDocument(document.string(), error)) << error;
    std::map<std::string, int> names;
    for (int i = 0; i < doc.m_sampleSet.m_nImages; ++i)
        names[zv::PathToNarrow(doc.m_sampleSet.GetFileName(i))] = doc.m_sampleSet.GetLabel(i);
    return names;
}

// Every line gets a line break, the last one too, so a search text that ends in "\n" also proves
// that the log line ends there.
std::string AllLines(const std::vector<std::string>& log) {
    std::string all;
    for (const std::string& line : log) all += line + "\n";
    return all;
}

// The name expected for a PNG imported as spam of category 1. The category number leads the name;
// images from normal mail start with "zzz_mail_" instead and are expected with label -1.
std::string SpamName(const Bytes& image) {
    return "1mail_" + zv::ContentHash(image) + ".png";
}

// Takes in every entry, names with a leading dot too, so a comparison with the full set also
// catches a leftover that no test asks for by name.
std::set<std::string> FolderFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(MailImport, WritesEachImageOnceUnderTheLabelRuleAndListsIt) {
    TempDir dir;
    // The hash in a file name is taken over these encoded bytes, so they must reach the folder
    // exactly as they are attached here.
    const Bytes png = Encode(Picture(1), ".png"), jpeg = Encode(Picture(2), ".jpg");
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};  // no image: too short to decode
    // The same PNG comes twice: in a nested part and in a forwarded message. Its file name
    // would climb out of the folder, and is never used.
    const std::string first = Message(
        "one", Multipart("a", {TextPart("hi"), Multipart("b", {ImagePart(png, "image/png",
                                                                         "../../escape.png")})}));
    // The JPEG is declared as application/octet-stream and is still expected as an image with the
    // ending .jpg. The comma and the quotes in the message id are there for the quoting in
    // mail-sources.csv.
    const std::string second = Message(
        "two, \"quoted\"", Multipart("c", {ImagePart(jpeg, "application/octet-stream"),
                                           ImagePart(gif, "image/gif"),
                                           Forwarded(Message("inner", ImagePart(png)))}));
    std::ofstream(dir.path / "spam.mbox", std::ios::binary) << Mbox({first, second});
    const fs::path folder = dir.path / "samples";
    fs::create_directories(folder);
    // The import rebuilds the list from the folder as well: this picture came from no mail and is
    // expected with label -1, while the imported ones get category 3.
    cv::imwrite((folder / "zzz_own.jpg").string(), Picture(3));  // there before: listed too

    const Imported r = Import(folder, {dir.path / "spam.mbox"}, true, 3);
    ASSERT_TRUE(r.bDone) << r.error;
    const std::string pngName = "3mail_" + zv::ContentHash(png) + ".png";
    const std::string jpegName = "3mail_" + zv::ContentHash(jpeg) + ".jpg";
    // The complete listing: two images, the picture that was there before, the document named
    // after the folder, and the sources file. The unreadable GIF leaves nothing.
    EXPECT_EQ(FolderFiles(folder), (std::set<std::string>{pngName, jpegName, "zzz_own.jpg",
                                                          "samples.zvn", "mail-sources.csv"}));
    EXPECT_FALSE(fs::exists(dir.path / "escape.png"));
    EXPECT_EQ(ReadFile(folder / pngName), std::string(png.begin(), png.end()));
    EXPECT_EQ(r.summary.messages, 2);
    // Three readable images arrive, but the PNG comes twice: two are written and one counts as a
    // duplicate.
    EXPECT_EQ(r.summary.written, 2);
    EXPECT_EQ(r.summary.duplicates, 1);
    EXPECT_EQ(Listed(folder / "samples.zvn"),
              (std::map<std::string, int>{{jpegName, 3}, {pngName, 3}, {"zzz_own.jpg", -1}}));
    // There is one row for each place an image was found, so the PNG has two. Part numbers follow
    // the nesting: in the first message the inner multipart is part 2 and its image 2.1, in the
    // second the forwarded message is part 3 and its image 3.1. A field with a comma or quotes is
    // put in quotes, with the quotes inside doubled.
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
                       "1 parts skipped, 0 messages could not be parsed\n"
                       "  1 other parts, no images: text/plain\n"),
              std::string::npos) << log;
    EXPECT_EQ(r.summary.skipped, 1) << "the text part is no skipped image";
    // A text part is ordinary mail content: it counts here and not among the skipped parts, which
    // are images that could not be used.
    EXPECT_EQ(r.summary.otherParts, 1);
    EXPECT_EQ(log.find("skipped: not an image"), std::string::npos) << log;
}

TEST(MailImport, ExtendsTheFolderFromMaildirsAndSingleFilesAndKeepsImagesOnce) {
    TempDir dir;
    const Bytes a = Encode(Picture(4), ".png"), b = Encode(Picture(5), ".bmp");
    fs::create_directories(dir.path / "md" / "new");
    std::ofstream(dir.path / "md" / "new" / "1.x", std::ios::binary) << Message("m1", ImagePart(a));
    // The CRLF line ends belong to the mail and not to the image: the decoded bytes, and with them
    // the hash in nameB, stay the same.
    std::ofstream(dir.path / "one.eml", std::ios::binary) << ToCrlf(Message("m2", ImagePart(b)));
    std::ofstream(dir.path / "junk.eml", std::ios::binary) << "\x01\x02 no mail";
    const fs::path folder = dir.path / "normal";

    // The folder "normal" does not exist yet; the import creates it and names the document after
    // it.
    const Imported first = Import(folder, {dir.path / "md"}, false);
    ASSERT_TRUE(first.bDone) << first.error;
    const std::string nameA = "zzz_mail_" + zv::ContentHash(a) + ".png";
    const std::string nameB = "zzz_mail_" + zv::ContentHash(b) + ".bmp";
    EXPECT_EQ(Listed(folder / "normal.zvn"), (std::map<std::string, int>{{nameA, -1}}));

    // The same image copied in by hand under another name counts as there already.
    fs::copy_file(folder / nameA, folder / "zzz_copy.png");
    // From here on the image exists only as zzz_copy.png, so only a comparison of contents, not of
    // names, can find it again.
    fs::remove(folder / nameA);
    const Imported second =
        Import(folder, {dir.path / "md", dir.path / "one.eml", dir.path / "junk.eml",
                        dir.path / "missing"}, false);
    ASSERT_TRUE(second.bDone) << second.error;
    // The Maildir message, one.eml and junk.eml make three messages. The missing mailbox adds
    // none: it is counted on its own and does not fail the import.
    EXPECT_EQ(second.summary.messages, 3);
    EXPECT_EQ(second.summary.written, 1);
    EXPECT_EQ(second.summary.duplicates, 1);
    EXPECT_EQ(second.summary.unparsable, 1);
    EXPECT_EQ(second.summary.unreadableMailboxes, 1);
    // The image counts as a duplicate of the copy, so its old name must not be written again.
    EXPECT_FALSE(fs::exists(folder / nameA));
    // An entry already in the document stays although its file is gone, and the copy made by hand
    // is added beside it.
    EXPECT_EQ(Listed(folder / "normal.zvn"),
              (std::map<std::string, int>{{nameA, -1}, {nameB, -1}, {"zzz_copy.png", -1}}));
    const std::string sources = ReadFile(folder / "mail-sources.csv");
    EXPECT_EQ(sources.find("file,message_id"), 0u);
    // The row for the duplicate names the file that really holds the image, zzz_copy.png, and not
    // the name the import would have given it.
    EXPECT_NE(sources.find("zzz_copy.png,m1@example.invalid"), std::string::npos) << sources;
    EXPECT_NE(sources.find(nameB + ",m2@example.invalid"), std::string::npos) << sources;

    // Once more: nothing new, and no row twice.
    const Imported third = Import(folder, {dir.path / "one.eml"}, false);
    ASSERT_TRUE(third.bDone);
    EXPECT_EQ(third.summary.written, 0);
    // Compares the whole file, so neither a repeated row nor a change in the order of the rows
    // would pass.
    EXPECT_EQ(ReadFile(folder / "mail-sources.csv"), sources);
}

TEST(MailImport, RefusesADocumentItCannotRead) {
    TempDir dir;
    const fs::path folder = dir.path / "set";
    fs::create_directories(folder);
    // The document has to be named after the folder, set.zvn for "set", or the import would not
    // look at it.
    std::ofstream(folder / "set.zvn", std::ios::binary) << "\xFF\xFF\xFF\xFF";
    std::ofstream(dir.path / "m.eml", std::ios::binary) << Message("m", ImagePart(Encode(Picture(6), ".png")));
    const Imported r = Import(folder, {dir.path / "m.eml"}, true);
    EXPECT_FALSE(r.bDone);
    EXPECT_NE(r.error.find("cannot read the document"), std::string::npos) << r.error;
    // The refused document must keep its bytes: replacing it with a fresh one would lose whatever
    // labels it held.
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
        // The second copy of a picture comes 300 messages after the first, so the duplicate has to
        // be recognised long after the original was read.
        const Bytes image = Encode(Picture(m % 300), ".png");  // each picture twice
        names.insert("1mail_" + zv::ContentHash(image) + ".png");
        std::vector<std::string> parts = {ImagePart(image)};
        // Holds for m = 7, 207 and 407. Messages are counted from 1 in the log, so these appear as
        // 8, 208 and 408, with the GIF as part 2 behind the PNG.
        if (m % 200 == 7) parts.push_back(ImagePart(gif, "image/gif"));
        messages.push_back(Message("m" + std::to_string(m), Multipart("b", parts)));
    }
    std::ofstream(dir.path / "spam.mbox", std::ios::binary) << Mbox(messages);
    const fs::path folder = dir.path / "samples";

    const Imported r = Import(folder, {dir.path / "spam.mbox"}, true);
    ASSERT_TRUE(r.bDone) << r.error;
    EXPECT_EQ(r.summary.messages, 600);
    EXPECT_EQ(r.summary.written + r.summary.duplicates, 600);
    // The names are a set, so this compares with the number of distinct images and would still
    // hold if two pictures encoded to the same bytes.
    EXPECT_EQ(static_cast<std::size_t>(r.summary.written), names.size());
    EXPECT_EQ(r.summary.skipped, 3);
    std::vector<std::string> skips;
    // Cuts each line from "message " up to " that cannot", which drops the mailbox path before it
    // and leaves text that can be compared in log order.
    for (const std::string& line : r.log)
        if (line.find("skipped: a gif image") != std::string::npos)
            skips.push_back(line.substr(line.find("message "),
                                        line.find(" that cannot") - line.find("message ")));
    EXPECT_EQ(skips, (std::vector<std::string>{
                         "message 8, part 2 skipped: a gif image",
                         "message 208, part 2 skipped: a gif image",
                         "message 408, part 2 skipped: a gif image"}));
    // Without the document and the sources file only images may be left, exactly one for each
    // distinct content.
    std::set<std::string> files = FolderFiles(folder);
    files.erase("samples.zvn");
    files.erase("mail-sources.csv");
    EXPECT_EQ(files, names);
}

// Imports into one folder at once take turns on its lock: no row of mail-sources.csv and no
// entry of the document is lost to another import's rewrite.
TEST(MailImport, ImportsIntoOneFolderAtOnceLoseNothing) {
    TempDir dir;
    const fs::path folder = dir.path / "samples";
    constexpr int kImports = 8;
    std::map<std::string, int> expected;
    std::vector<std::string> rows;
    for (int k = 0; k < kImports; ++k) {
        // Each import gets its own picture and its own message, so a missing name or row shows
        // that another import's work was overwritten.
        const Bytes png = Encode(Picture(20 + k), ".png");
        expected[SpamName(png)] = 1;
        // The row is cut after the comma behind the message id, because the path of the mailbox
        // follows and is not checked.
        rows.push_back(SpamName(png) + ",m" + std::to_string(k) + "@example.invalid,");
        std::ofstream(dir.path / (std::to_string(k) + ".eml"), std::ios::binary)
            << Message("m" + std::to_string(k), ImagePart(png));
    }
    // Sized before the threads start: each thread writes only its own element, and the vector
    // never moves while they run.
    std::vector<Imported> results(kImports);
    std::vector<std::thread> imports;
    // k is captured by value, because the loop changes it while the threads already started may
    // still have to read it.
    for (int k = 0; k < kImports; ++k)
        imports.emplace_back([&, k] {
            results[k] = Import(folder, {dir.path / (std::to_string(k) + ".eml")}, true);
        });
    for (std::thread& import : imports) import.join();

    for (const Imported& r : results) EXPECT_TRUE(r.bDone) << r.error;
    EXPECT_EQ(Listed(folder / "samples.zvn"), expected);
    const std::string sources = ReadFile(folder / "mail-sources.csv");
    // One header line and eight rows give nine line breaks; a lost row or one written twice would
    // change the count.
    EXPECT_EQ(std::count(sources.begin(), sources.end(), '\n'), kImports + 1) << sources;
    for (const std::string& row : rows) EXPECT_NE(sources.find(row), std::string::npos) << row;
    EXPECT_FALSE(fs::exists(folder / ".zorvane.lock"));  // given up when each import ends
}

// What stands in the folder under a name the import writes is never written through: a link
// at an image's name is left as it is, and a sources file or document that is a link to
// elsewhere, a FIFO or a dangling link refuses the import without waiting on it.
TEST(MailImport, WritesNothingThroughLinksAndWaitsOnNoFifo) {
    TempDir dir;
    const Bytes linked = Encode(Picture(40), ".png"), other = Encode(Picture(41), ".png");
    std::ofstream(dir.path / "m.eml", std::ios::binary)
        << Message("m", Multipart("b", {ImagePart(linked), ImagePart(other)}));
    // Never created, so links to it dangle, and a write that followed one of them would make the
    // file appear.
    const fs::path outside = dir.path / "outside";

    {
        const fs::path folder = dir.path / "link-at-image";
        fs::create_directories(folder);
        fs::create_symlink(outside, folder / SpamName(linked));
        const Imported r = Import(folder, {dir.path / "m.eml"}, true);
        // A link at an image's name costs that image only: the import still succeeds, and the
        // second image is written and listed.
        ASSERT_TRUE(r.bDone) << r.error;
        // symlink_status does not follow links, so this holds only if nothing at all stands at
        // that path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
        EXPECT_TRUE(fs::is_symlink(folder / SpamName(linked)));
        EXPECT_EQ(ReadFile(folder / SpamName(other)), std::string(other.begin(), other.end()));
        EXPECT_EQ(Listed(folder / "link-at-image.zvn"),
                  (std::map<std::string, int>{{SpamName(other), 1}}));
        EXPECT_NE(AllLines(r.log).find(SpamName(linked) + ": it is a symbolic link"),
                  std::string::npos) << AllLines(r.log);
    }

    // Each case prepares a folder in which the import must fail. The folder is named after the
    // case, and so is its document, which is why the cases create files such as document-fifo.zvn.
    const struct {
        const char* name;
        std::function<void(const fs::path& folder)> make;
        const char* error;
    } refused[] = {
        {"sources-link",
         [&](const fs::path& folder) {
             std::ofstream(dir.path / "kept.csv", std::ios::binary) << "kept\n";
             fs::create_symlink(dir.path / "kept.csv", folder / "mail-sources.csv");
         },
         "mail-sources.csv: it is a symbolic link"},
        {"sources-fifo",
         [](const fs::path& folder) {
             // ASSERT_EQ is possible here because the lambda returns void; on failure it leaves
             // the lambda only, and the case goes on.
             ASSERT_EQ(::mkfifo((folder / "mail-sources.csv").c_str(), 0600), 0);
         },
         "mail-sources.csv: not a regular file"},
        {"document-fifo",
         [](const fs::path& folder) {
             ASSERT_EQ(::mkfifo((folder / "document-fifo.zvn").c_str(), 0600), 0);
         },
         "document-fifo.zvn: not a regular file"},
        {"document-dangling",
         [&](const fs::path& folder) {
             fs::create_symlink(outside, folder / "document-dangling.zvn");
         },
         "document-dangling.zvn: a symbolic link to no regular file"},
    };
    for (const auto& c : refused) {
        const fs::path folder = dir.path / c.name;
        fs::create_directories(folder);
        c.make(folder);
        const Imported r = Import(folder, {dir.path / "m.eml"}, true);
        EXPECT_FALSE(r.bDone) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
    // Checked after all cases: the file behind the sources link must still hold its first content,
    // with no header or row added.
    EXPECT_EQ(ReadFile(dir.path / "kept.csv"), "kept\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
}

// In an mbox, a broken header line costs at most its own message: GMime passes over it inside
// a header, and a message that starts with one is named while the ones after it are read.
TEST(MailImport, AHeaderLineWithoutAColonCostsNoMoreThanItsMessage) {
    TempDir dir;
    std::vector<Bytes> images;
    for (int k = 0; k < 4; ++k) images.push_back(Encode(Picture(50 + k), ".png"));
    std::string inside = Message("b", ImagePart(images[1]));
    // Placed before the Message-ID line, so it stands within the header, while the third message
    // of the mailbox has its bad line at the very start.
    inside.insert(inside.find("Message-ID"), "this line has no colon\n");
    const std::string mbox = Mbox({Message("a", ImagePart(images[0])), inside,
                                   "no colon on the first line\n" +
                                       Message("c", ImagePart(images[2])),
                                   Message("d", ImagePart(images[3]))});
    std::ofstream(dir.path / "spam.mbox", std::ios::binary) << mbox;

    const Imported r = Import(dir.path / "out", {dir.path / "spam.mbox"}, true);
    ASSERT_TRUE(r.bDone) << r.error;
    // All four messages are counted, the broken one too. Only the image of the third is missing
    // from the list, which shows that reading went on with the fourth.
    EXPECT_EQ(r.summary.messages, 4);
    EXPECT_EQ(r.summary.unparsable, 1);
    EXPECT_EQ(Listed(dir.path / "out" / "out.zvn"),
              (std::map<std::string, int>{{SpamName(images[0]), 1},
                                          {SpamName(images[1]), 1},
                                          {SpamName(images[3]), 1}}));
    EXPECT_NE(AllLines(r.log).find("spam.mbox, message 3: cannot be parsed\n"), std::string::npos)
        << AllLines(r.log);
}

// Messages past the limits are named: one too large is left unread, one with a header flood
// is not parsed, one with too many parts gives the images before the cut. What is in a Maildir
// and cannot be read as a file is named with its reason and counted.
TEST(MailImport, NamesMessagesPastTheLimitsAndMaildirEntriesThatCannotBeRead) {
    TempDir dir;
    const Bytes small = Encode(Picture(60), ".png"), first = Encode(Picture(61), ".png");
    std::string flood = Message("flood", ImagePart(small));
    std::string lines;
    // Each line has 32 bytes, 9 for the name, 22 for the value and 1 for the line break, so 200 of
    // them make 6400 bytes, well over the header limit of 4000 set below.
    for (int k = 0; k < 200; ++k) lines += "X-Flood: " + std::string(22, 'f') + "\n";
    flood.insert(flood.find("Message-ID"), lines);
    std::string text;
    // 1000 lines of 71 bytes are 71000 bytes, more than the size limit of 65536.
    for (int k = 0; k < 1000; ++k) text += std::string(70, 't') + "\n";
    // The image comes first and six text parts follow, so the limit of 5 parts cuts off text only
    // and the image is still found.
    std::vector<std::string> parts = {ImagePart(first)};
    for (int k = 0; k < 6; ++k) parts.push_back(TextPart("part"));
    std::ofstream(dir.path / "box.mbox", std::ios::binary)
        << Mbox({Message("big", TextPart(text)), flood, Message("parts", Multipart("b", parts)),
                 Message("small", ImagePart(small))});
    fs::create_directories(dir.path / "md" / "new");
    fs::create_directories(dir.path / "md" / "cur");
    std::ofstream(dir.path / "md" / "new" / "1.ok", std::ios::binary)
        << Message("ok", ImagePart(small));
    ASSERT_EQ(::mkfifo((dir.path / "md" / "new" / "2.fifo").c_str(), 0600), 0);
    // A link to nothing: the entry is there when the directory is listed but cannot be opened.
    fs::create_symlink(dir.path / "gone", dir.path / "md" / "cur" / "3.link");
    zv::MailLimits limits;
    limits.nMaxMessageSize = 1 << 16;
    limits.nMaxHeaderBytes = 4000;
    limits.nMaxParts = 5;

    const Imported r = Import(dir.path / "out", {dir.path / "box.mbox", dir.path / "md"}, true, 1,
                              limits);
    ASSERT_TRUE(r.bDone) << r.error;
    // Four messages in the mbox and three entries in the Maildir; refused and unreadable ones
    // count as messages too.
    EXPECT_EQ(r.summary.messages, 7);
    EXPECT_EQ(r.summary.refused, 2);
    EXPECT_EQ(r.summary.unreadableMessages, 2);
    EXPECT_EQ(r.summary.written, 2);
    // The picture "small" is in three messages, but the flooded one is not parsed. It is written
    // from the mbox and found again in the Maildir, which makes one duplicate and not two.
    EXPECT_EQ(r.summary.duplicates, 1);
    EXPECT_EQ(Listed(dir.path / "out" / "out.zvn"),
              (std::map<std::string, int>{{SpamName(small), 1}, {SpamName(first), 1}}));
    const std::string log = AllLines(r.log);
    for (const char* line :
         {"box.mbox, message 1: not read: larger than 65536 bytes\n",
          "box.mbox, message 2: not read: a header larger than",
          "box.mbox, message 3: the message has more than 5 parts: the rest is not read\n",
          "md, cur/3.link: cannot be read: No such file or directory\n",
          "md, new/2.fifo: cannot be read: not a regular file\n",
          "2 messages past the limits were not read\n", "2 message files could not be read\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A spam category's name from the label box joins the folder's categories.csv beside the
// names already there; none given, or normal mail, leaves the file as it is.
TEST(MailImport, KeepsTheCategorysNameBesideTheOthers) {
    TempDir dir;
    std::ofstream(dir.path / "a.mbox", std::ios::binary)
        << Mbox({Message("a", ImagePart(Encode(Picture(7), ".png")))});
    const fs::path folder = dir.path / "samples";
    fs::create_directories(folder);
    std::ofstream(folder / "categories.csv") << "1,stocks\n4,software\n";
    // Opens the file anew on each call, so every check sees what the import before it left on
    // disk.
    const auto names = [&] {
        std::ifstream in(folder / "categories.csv");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The line break inside the name becomes a space and the outer spaces go, since a name has to
    // fit on one line of the file. The new name replaces "software" for category 4.
    ASSERT_TRUE(Import(folder, {dir.path / "a.mbox"}, true, 4, {}, " cheap\nsoftware ").bDone);
    EXPECT_EQ(names(), "1,stocks\n4,cheap software\n");
    // The image has been in the folder since the first import, and the name is still recorded. The
    // row for 2 goes between 1 and 4, in order of the numbers.
    ASSERT_TRUE(Import(folder, {dir.path / "a.mbox"}, true, 2, {}, "pharmacy").bDone);
    EXPECT_EQ(names(), "1,stocks\n2,pharmacy\n4,cheap software\n");
    ASSERT_TRUE(Import(folder, {dir.path / "a.mbox"}, true, 3).bDone);
    ASSERT_TRUE(Import(folder, {dir.path / "a.mbox"}, false, 3, {}, "ignored").bDone);
    EXPECT_EQ(names(), "1,stocks\n2,pharmacy\n4,cheap software\n");
}
