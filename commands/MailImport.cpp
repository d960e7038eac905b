/*
 * Imports the images found in mailboxes into a sample folder and lists them in its document, with
 * a CSV of where each came from. The folder is locked, checked and indexed first. Messages are
 * then gathered into batches whose images decode on other threads while the next messages are
 * read, and the results are imported on the calling thread in reading order. Files are named by
 * content hash, so bytes already present are counted as duplicates, not stored twice. The
 * document, sources and category name are written after the last mailbox, from what the import
 * collected.
 */
#include "MailImport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "mail/ContentHash.h"
#include "mail/Mailbox.h"
#include "mail/MessageImages.h"
#include "platform/FileReplace.h"
#include "platform/ImageLoader.h"
#include "platform/ParallelJobs.h"
#include "platform/RegularFile.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "report/ScoresCsv.h"
#include "sampleset/CategoryNames.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

const char* const kSourcesFile = "mail-sources.csv";
const char* const kSourcesHeader = "file,message_id,mailbox,part";

// What lstat(2) finds at a name: 0 when nothing is there.
mode_t EntryType(const fs::path& path) {
    struct stat info {};
    // lstat reports a link itself instead of its target, which lets callers refuse links. The mask
    // leaves the file type without the permission bits.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

std::string NotRegular(mode_t type) {
    return type == S_IFLNK ? "it is a symbolic link" : "not a regular file";
}

// Whether part `a` ("1", "2.1", ...) comes before part `b` in a walk of the message.
bool PartBefore(const std::string& a, const std::string& b) {
    // Compares number by number, so "2.9" comes before "2.10", which a text comparison would turn
    // round. A part comes before its own subparts: "2" before "2.1".
    std::vector<long> numbers[2];
    for (int k = 0; k < 2; ++k) {
        std::istringstream in(k == 0 ? a : b);
        for (std::string piece; std::getline(in, piece, '.');)
            numbers[k].push_back(std::strtol(piece.c_str(), nullptr, 10));
    }
    return numbers[0] < numbers[1];
}

// The folder's own files, which are no images to list.
bool IsFolderFile(const std::string& name) {
    return name == kSourcesFile || name.ends_with(".zvn") || name.ends_with(".csv") ||
           name.front() == '.';
}

CMailImport::Unread UnreadOf(zv::MailboxMessage::Outcome outcome) {
    using Outcome = zv::MailboxMessage::Outcome;
    switch (outcome) {
        case Outcome::kParsed: return CMailImport::Unread::kNo;
        case Outcome::kUnparsable: return CMailImport::Unread::kUnparsable;
        case Outcome::kRefused: return CMailImport::Unread::kRefused;
        case Outcome::kUnreadable: return CMailImport::Unread::kUnreadable;
    }
    // Reached only by a value outside the enumeration; the switch returns for each named outcome.
    return CMailImport::Unread::kUnparsable;
}

// "not an image (text/plain)" is counted as text/plain; a reason without a type as itself.
std::string OtherPartKind(const std::string& reason) {
    // For "not an image (text/plain)" the bracket is found at 12 and the length is 25, so 25 - 12
    // - 3 = 10 characters from 14 on give "text/plain". An empty reason returns before back() is
    // called.
    const std::size_t open = reason.find(" (");
    if (open == std::string::npos || reason.back() != ')') return reason;
    return reason.substr(open + 2, reason.size() - open - 3);
}

}  // namespace

CMailImport::CMailImport(MailImportOptions options, LogLine log)
    : m_options(std::move(options)), m_log(std::move(log)) {}

// Spam of category 3 gives "3mail_<hash>.<extension>", normal mail "zzz_mail_<hash>.<extension>".
// As the name follows from the bytes, ImportImage can recognise an image by its name alone.
std::string CMailImport::FileName(bool spam, int category, const std::string& hash,
                                  const std::string& extension) {
    return (spam ? std::to_string(category) + "mail_" : std::string("zzz_mail_")) + hash + "." +
           extension;
}

bool CMailImport::Run(std::string& error) {
    const bool done = RunLocked(error);
    m_lock.Release();  // before the window opens the folder as its work folder
    return done;
}

// A mailbox that cannot be read is logged and counted but does not stop the run. Failing to
// prepare the folder or to write one of its files does. The writers come last because they use the
// images and rows gathered by the imports.
bool CMailImport::RunLocked(std::string& error) {
    if (!PrepareFolder(error)) return false;
    for (const std::string& mailbox : m_options.mailboxes) ImportMailbox(mailbox);
    if (!WriteDocument(error) || !WriteSources(error) || !WriteCategoryName(error)) return false;
    LogSummary();
    return true;
}

// Leaves the folder existing, locked and checked, with m_summary.document set and its files
// indexed by size. The checks need the document's path, and the index is taken under the lock.
bool CMailImport::PrepareFolder(std::string& error) {
    std::error_code ec;
    fs::create_directories(m_options.folder, ec);
    // The second !ec keeps an error raised by is_directory itself, instead of replacing it with
    // "not a directory".
    if (!ec && !fs::is_directory(m_options.folder, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        error = "cannot use " + m_options.folder + " as the sample folder: " + ec.message();
        return false;
    }
    // The document is named after the folder, so the path must end in a real name. "/a/set/" has
    // an empty last part and becomes "/a/set", giving "/a/set/set.zvn"; "." becomes the current
    // folder's full path.
    fs::path folder = fs::absolute(m_options.folder).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    if (!LockFolder(folder.string(), error)) return false;
    m_summary.document = (folder / (folder.filename().string() + ".zvn")).string();
    // Refused before anything is written; checked again where they are read.
    if (!CheckDocument(error) || !CheckSources(error)) return false;
    // An error in opening or advancing the iterator ends the loop and is reported behind it, as a
    // half-read index would miss duplicates.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileError;
        if (IsFolderFile(name) || !it->is_regular_file(fileError)) continue;
        // Just names by size are noted here; contents are read when an incoming image has the same
        // size.
        m_filesBySize[it->file_size(fileError)].push_back(name);
    }
    if (ec) error = "cannot read " + folder.string() + ": " + ec.message();
    return !ec;
}

// When lockedFolder names this folder no second lock is taken. `equivalent` compares the entries
// on disk, so another spelling of the path matches too; if the comparison fails, the lock is
// acquired as usual.
bool CMailImport::LockFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    if (!m_options.lockedFolder.empty() && fs::equivalent(m_options.lockedFolder, folder, ec))
        return true;
    return m_lock.Acquire(folder, m_options.lockWait, error);
}

void CMailImport::ImportMailbox(const std::string& mailbox) {
    std::string error;
    // The callback copies out the id, images and skipped parts, so the Pending it queues holds no
    // pointer to the parsed message and can wait for its batch.
    const bool read = zv::ReadMailbox(
        mailbox, m_options.limits,
        [&](const zv::MailboxMessage& got) {
            Pending pending;
            pending.mailbox = mailbox;
            pending.where = got.where;
            pending.unread = UnreadOf(got.outcome);
            pending.cut = got.cut;
            if (got.message == nullptr) {
                pending.error = got.error;
            } else {
                pending.messageId = zv::MessageId(got.message);
                pending.skipped = zv::FindMessageImages(got.message, m_options.limits,
                                                        [&](zv::MailImage& image) {
                                                            pending.images.push_back(
                                                                std::move(image));
                                                        })
                                      .skipped;
            }
            AddPending(std::move(pending));
        },
        error);
    // Starts the last, partly filled batch, after finishing the one before it. The next call waits
    // for that batch, so this mailbox is fully imported before its own failure is logged or
    // another one begins. Messages read before a failure are kept.
    DecodeBatch();
    FinishDecoding();
    if (!read) {
        ++m_summary.unreadableMailboxes;
        m_log("Cannot read the mailbox " + error);
    }
}

// The limits are tested after adding, so a batch may pass 32 MiB by its last message, and a single
// larger message goes off at once. Beside the batch being gathered, one more may be decoding.
void CMailImport::AddPending(Pending pending) {
    for (const zv::MailImage& image : pending.images) m_batchBytes += image.bytes.size();
    m_batch.push_back(std::move(pending));
    // Large enough to keep every core busy, small enough to bound what is held.
    constexpr std::size_t kBatchBytes = 32u << 20;
    constexpr std::size_t kBatchMessages = 256;
    if (m_batchBytes >= kBatchBytes || m_batch.size() >= kBatchMessages) DecodeBatch();
}

void CMailImport::DecodeBatch() {
    // The running decode works on m_decoding, so it must be finished and imported before that
    // vector is replaced.
    FinishDecoding();
    if (m_batch.empty()) return;
    m_decoding = std::move(m_batch);
    // A moved-from vector has no promised contents, so it is emptied explicitly before the next
    // message is added.
    m_batch.clear();
    m_batchBytes = 0;
    // One flat list spreads the images of a large message over the threads. Messages with 2, 0 and
    // 1 images give (0,0), (0,1) and (2,0).
    std::vector<std::pair<std::size_t, std::size_t>> images;  // message, image
    for (std::size_t m = 0; m < m_decoding.size(); ++m) {
        // The result slots exist before the threads start. Each job writes to its own index and no
        // vector is resized meanwhile, so no lock is needed.
        m_decoding[m].failures.assign(m_decoding[m].images.size(), {});
        m_decoding[m].sizes.assign(m_decoding[m].images.size(), {});
        m_decoding[m].hashes.assign(m_decoding[m].images.size(), {});
        for (std::size_t i = 0; i < m_decoding[m].images.size(); ++i) images.push_back({m, i});
    }
    // Reaches m_decoding through `this`, so that vector must be left alone until FinishDecoding
    // has waited. The image list is moved into the closure because this function returns before
    // the decode ends.
    auto decode = [this, images = std::move(images)] {
        zv::ParallelFor(static_cast<int>(images.size()), m_options.nJobs, [&](int k, int) {
            Pending& message = m_decoding[images[k].first];
            const std::size_t i = images[k].second;
            zv::MailImage& image = message.images[i];
            // On failure size and hash stay empty; ImportMessage tells the cases apart by whether
            // the failure has a reason.
            if (!zv::DecodeMailImage(image, m_options.loader, message.failures[i])) return;
            // Only its size is listed: the pixels go at once, so that a batch holds no more
            // than its bytes and the next decode on this thread reuses their memory.
            message.sizes[i] = {image.loaded.image.cols, image.loaded.image.rows};
            image.loaded.image.release();
            // The hash covers the file's bytes, not its pixels, so the same picture encoded in two
            // ways gives two files.
            message.hashes[i] = zv::ContentHash(image.bytes);
        });
    };
    // The next messages are read while these decode.
    try {
        m_decoded = std::async(std::launch::async, decode);
    } catch (const std::system_error&) {
        // Without a thread to start, the batch is decoded here. m_decoded then holds no result,
        // and FinishDecoding goes straight on to the import.
        decode();
    }
}

// get() waits, passes on an exception from the decode and leaves the future invalid, so a second
// call does not wait again. Importing here, on the calling thread and in reading order, lets the
// counters, maps and log go without locks.
void CMailImport::FinishDecoding() {
    if (m_decoded.valid()) m_decoded.get();
    for (Pending& message : m_decoding) ImportMessage(message);
    m_decoding.clear();
}

// Sorts a message's parts into images to import, lost images to log, and other parts to count by
// kind. A message that was not parsed has neither images nor parts and is just logged.
void CMailImport::ImportMessage(Pending& message) {
    ++m_summary.messages;
    if (message.unread != Unread::kNo) {
        LogUnparsed(message);
        return;
    }
    if (!message.cut.empty()) m_log(message.mailbox + ", " + message.where + ": " + message.cut);
    std::vector<zv::SkippedPart> skipped;
    for (std::size_t i = 0; i < message.images.size(); ++i) {
        if (message.failures[i].reason.empty())
            ImportImage(message.mailbox, message.messageId, message.images[i], message.sizes[i],
                        message.hashes[i]);
        else
            skipped.push_back(std::move(message.failures[i]));
    }
    // In the order of the parts, as the walk found them.
    skipped.insert(skipped.end(), message.skipped.begin(), message.skipped.end());
    // Decode failures were put in front of the parts skipped by the walk, so the two groups are
    // merged by part number for the log.
    std::stable_sort(skipped.begin(), skipped.end(), [](const auto& a, const auto& b) {
        return PartBefore(a.part, b.part);
    });
    for (const zv::SkippedPart& part : skipped) {
        if (part.bImageLike || part.bDeclaredImage) {
            ++m_summary.skipped;
            m_log(message.mailbox + ", " + message.where + ", part " + part.part +
                  " skipped: " + part.reason);
        } else {
            // A text body is no lost image: it is counted apart, by its kind.
            ++m_summary.otherParts;
            ++m_otherParts[OtherPartKind(part.reason)];
        }
    }
}

// Counts the message under one of three outcomes, each of which has its own figure in the summary.
void CMailImport::LogUnparsed(const Pending& message) {
    if (message.unread == Unread::kUnreadable)
        ++m_summary.unreadableMessages;
    else if (message.unread == Unread::kRefused)
        ++m_summary.refused;
    else
        ++m_summary.unparsable;
    m_log(message.mailbox + ", " + message.where + ": " + message.error);
}

// Tries the cases in order: the name is held by something other than a regular file, the name is
// known already, another file has the same bytes, or the image is new. Except when the file cannot
// be written, the image ends up in m_images with a source row.
void CMailImport::ImportImage(const std::string& mailbox, const std::string& messageId,
                              const zv::MailImage& image, Listed size,
                              const std::string& hash) {
    std::string name = FileName(m_options.bSpam, m_options.category, hash, image.extension);
    const fs::path path = fs::path(m_options.folder) / name;
    const mode_t type = EntryType(path);
    if (type != 0 && type != S_IFREG && m_images.count(name) == 0) {
        // Never written through: a link there may point anywhere.
        m_log("Cannot write " + path.string() + ": " + NotRegular(type));
        ++m_summary.skipped;
        return;
    }
    // The name holds the content hash, so a regular file of that name counts as this image and is
    // not read. FindSameBytes covers files whose names say nothing of their contents.
    if (m_images.count(name) != 0 || type == S_IFREG) {
        ++m_summary.duplicates;
    } else if (std::string same = FindSameBytes(image.bytes.size(), hash); !same.empty()) {
        ++m_summary.duplicates;
        // From here on the existing file stands for the image, so the size and the source row are
        // entered under its name.
        name = same;
    } else {
        const std::string_view bytes(reinterpret_cast<const char*>(image.bytes.data()),
                                     image.bytes.size());
        std::string error;
        bool taken = false;
        if (!zv::WriteNewFile(path.string(), bytes, taken, error)) {
            m_log("Cannot write " + path.string() + ": " + error);
            ++m_summary.skipped;
            return;
        }
        ++m_summary.written;
        // Indexing the new file with its hash lets a later image find it without a read, even
        // where its own name would differ, as with another extension.
        m_filesBySize[image.bytes.size()].push_back(name);
        m_fileHashes[name] = hash;
    }
    m_images[name] = size;
    // A duplicate gets a row too: one picture sent in two messages is stored once but keeps both
    // origins. The set drops a repeated row, the vector keeps the order of arrival.
    std::string row = CsvField(name) + "," + CsvField(messageId) + "," + CsvField(mailbox) + "," +
                      CsvField(image.part);
    if (m_sourceRowSet.insert(row).second) m_sourceRows.push_back(std::move(row));
}

// Compares hashes only among files of equal size, so most files of the folder need not be opened.
// Returns the first match, or an empty string when there is none.
std::string CMailImport::FindSameBytes(std::size_t size, const std::string& hash) {
    const auto sameSize = m_filesBySize.find(size);
    if (sameSize == m_filesBySize.end()) return {};
    for (const std::string& name : sameSize->second) {
        // Each file of the folder is read once at most, however many images share its size.
        auto known = m_fileHashes.find(name);
        if (known == m_fileHashes.end()) {
            std::string content;
            std::string error;
            // A file that cannot be read is passed over, as it cannot be shown to be the same.
            if (!zv::ReadRegularFile((fs::path(m_options.folder) / name).string(), true, content,
                                     error))
                continue;
            known = m_fileHashes
                        .emplace(name, zv::ContentHash(std::vector<unsigned char>(content.begin(),
                                                                                  content.end())))
                        .first;
        }
        if (known->second == hash) return name;
    }
    return {};
}

// Nothing at the path is fine, as the document is then created. Unlike the sources file, it may be
// a link, provided that leads to a regular file, because is_regular_file follows links.
bool CMailImport::CheckDocument(std::string& error) const {
    const mode_t type = EntryType(m_summary.document);
    std::error_code ec;
    if (type == 0 || fs::is_regular_file(m_summary.document, ec)) return true;
    error = "cannot read the document " + m_summary.document + ": " +
            (type == S_IFLNK ? "a symbolic link to no regular file" : NotRegular(type));
    return false;
}

// Stricter than CheckDocument: here even a link to a regular file is refused.
bool CMailImport::CheckSources(std::string& error) const {
    const fs::path path = fs::path(m_options.folder) / kSourcesFile;
    const mode_t type = EntryType(path);
    if (type == 0 || type == S_IFREG) return true;
    error = "cannot read " + path.string() + ": " + NotRegular(type);
    return false;
}

// Adds to an existing document rather than replacing it: the old one is loaded first, and one that
// cannot be read stops the run before it is saved over. Samples listed already keep their entries.
bool CMailImport::WriteDocument(std::string& error) {
    CZorvDoc doc;
    CSampleSet& set = doc.m_sampleSet;
    if (!CheckDocument(error)) return false;
    if (EntryType(m_summary.document) != 0) {
        std::string readError;
        if (!doc.OnOpenDocument(m_summary.document, readError)) {
            error = "cannot read the document " + m_summary.document + ": " + readError;
            return false;
        }
    }
    std::set<std::u16string> listed(set.m_fileNames.begin(), set.m_fileNames.end());
    // Images of the folder that came by other ways are listed too, once they decode.
    for (const auto& [size, names] : m_filesBySize)
        for (const std::string& name : names) {
            // Images of this run have their size from the decode, and listed ones need none, so
            // neither is loaded again.
            if (m_images.count(name) != 0 || listed.count(zv::ToWide(name)) != 0) continue;
            const zv::LoadResult loaded =
                zv::LoadImageFile((fs::path(m_options.folder) / name).string(), m_options.loader);
            if (loaded.HasImage()) m_images[name] = {loaded.image.cols, loaded.image.rows};
        }
    for (const auto& [name, size] : m_images) {
        const std::u16string wide = zv::ToWide(name);
        // A name the sample set cannot store is left out of the document, though its file stays in
        // the folder.
        if (listed.count(wide) == 0 && CSampleSet::IsStorableName(wide))
            set.InsertSample(wide, size.width, size.height);
    }
    return doc.OnSaveDocument(m_summary.document, error);
}

// Applies to spam with a name left after cleaning; otherwise there is nothing to write and that
// counts as success. A category that has this name already leaves the file untouched.
bool CMailImport::WriteCategoryName(std::string& error) {
    const std::string name = CleanCategoryName(m_options.categoryName);
    if (!m_options.bSpam || name.empty()) return true;
    CategoryNames names = ReadCategoryNames(m_options.folder);
    if (names.IsNamed(m_options.category) && names.Name(m_options.category) == name) return true;
    names.Set(m_options.category, name);
    return WriteCategoryNames(m_options.folder, names, error);
}

// Reads the whole file, appends the new rows in memory and replaces the file in one step at the
// end. Existing lines are kept as they are.
bool CMailImport::WriteSources(std::string& error) {
    const fs::path path = fs::path(m_options.folder) / kSourcesFile;
    std::string content;
    // Rows go into the folder's own file only, never through a link to another.
    if (!CheckSources(error)) return false;
    if (EntryType(path) != 0 && !zv::ReadRegularFile(path.string(), false, content, error)) {
        error = "cannot read " + path.string() + ": " + error;
        return false;
    }
    // A missing or empty file gets the header as its first line.
    if (content.empty()) content = std::string(kSourcesHeader) + "\n";
    // Without a closing newline the first new row would run on from the last old one, and the loop
    // below, which looks for newlines, would miss that last line.
    if (content.back() != '\n') content += '\n';
    std::set<std::string> present;
    // Cuts the content at its newlines: "a\nb\n" yields "a" and "b". A row found among these lines
    // is not appended again.
    for (std::size_t at = 0, end; (end = content.find('\n', at)) != std::string::npos; at = end + 1)
        present.insert(content.substr(at, end - at));
    for (const std::string& row : m_sourceRows)
        if (present.count(row) == 0) content += row + "\n";
    if (zv::ReplaceRegularFile(path.string(), content, error)) return true;
    error = "cannot write " + path.string() + ": " + error;
    return false;
}

// The first line and the document's path are logged in any case; the counts of refused and
// unreadable items appear only when they are not zero.
void CMailImport::LogSummary() {
    const MailImportSummary& s = m_summary;
    m_log(zv::StrPrintf("Read %d messages from %d mailboxes: %d images written, %d duplicates, "
                        "%d parts skipped, %d messages could not be parsed",
                        s.messages, static_cast<int>(m_options.mailboxes.size()), s.written,
                        s.duplicates, s.skipped, s.unparsable));
    for (const auto& [kind, count] : m_otherParts)
        m_log(zv::StrPrintf("  %d other parts, no images: %s", count, kind.c_str()));
    if (s.refused > 0)
        m_log(zv::StrPrintf("%d messages past the limits were not read", s.refused));
    if (s.unreadableMessages > 0)
        m_log(zv::StrPrintf("%d message files could not be read", s.unreadableMessages));
    if (s.unreadableMailboxes > 0)
        m_log(zv::StrPrintf("%d mailboxes could not be read", s.unreadableMailboxes));
    m_log("The sample set is " + s.document);
}
