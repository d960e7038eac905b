#pragma once
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mail/MailLimits.h"
#include "mail/MailImage.h"
#include "platform/LoaderOptions.h"
#include "platform/WorkFolderLock.h"

// What Import Mail is asked to do.
struct MailImportOptions {
    std::string folder;                  // the sample folder written into
    std::vector<std::string> mailboxes;  // mbox files, Maildir folders, message files
    bool bSpam = true;
    int category = 1;  // the spam category digit, 1 to 6
    // Spam: the category's name, kept in the folder's categories.csv; empty: left as it is.
    std::string categoryName;
    zv::MailLimits limits;
    zv::LoaderOptions loader;
    int nJobs = 0;  // threads that decode the images; 0: one per core
    // How long an import waits for another run to give the folder up.
    std::chrono::milliseconds lockWait = std::chrono::minutes(10);
    // A folder this process holds locked already (the window's work folder): not locked twice.
    std::string lockedFolder;
};

struct MailImportSummary {
    int messages = 0;
    int unparsable = 0;
    int written = 0;
    int duplicates = 0;
    int skipped = 0;            // image parts that gave no image file
    int otherParts = 0;         // text and other parts that are no images: not skipped images
    int unreadableMailboxes = 0;
    int unreadableMessages = 0;  // message files that could not be read
    int refused = 0;             // messages past the limits, left unread
    std::string document;       // FOLDER/<folder name>.zvn
};

// Import Mail: every image part of every message of the mailboxes becomes a file of the sample
// folder, named by the label rule and its content hash, kept once however often it comes. The
// folder's document is created or extended to list every image in the folder, and
// mail-sources.csv says which message and part each file came from. The mailboxes are only
// read. Each log line goes to `log`.
class CMailImport {
  public:
    using LogLine = std::function<void(const std::string& line)>;
    CMailImport(MailImportOptions options, LogLine log);

    // False with the reason when the folder, its document or its sources file cannot be
    // written, or the document cannot be read; a mailbox or a message file that cannot be read
    // is logged and counted, and the others are imported. The folder is locked meanwhile, as a
    // work folder is: another import waits for it.
    bool Run(std::string& error);
    const MailImportSummary& Summary() const { return m_summary; }

    // Why a message of a mailbox gave no images.
    enum class Unread { kNo, kUnparsable, kRefused, kUnreadable };

    // "1mail_HASH.jpg" for spam of category 1, "zzz_mail_HASH.png" for normal images.
    static std::string FileName(bool spam, int category, const std::string& hash,
                                const std::string& extension);

  private:
    struct Listed {
        int width = 0, height = 0;
    };
    // A message read whose images wait for their decoding; its log lines wait with it, so
    // that they come in the order of the mailbox.
    struct Pending {
        std::string mailbox, where, error;  // error: the message was not parsed
        Unread unread = Unread::kNo;
        std::string messageId;
        std::string cut;  // why only its first parts were read
        std::vector<zv::MailImage> images;
        std::vector<zv::SkippedPart> skipped;
        std::vector<zv::SkippedPart> failures;  // per image; no reason when it decoded
        std::vector<Listed> sizes;              // per image, once decoded
        std::vector<std::string> hashes;        // per image, once decoded
    };
    using Batch = std::vector<Pending>;

    bool RunLocked(std::string& error);
    bool PrepareFolder(std::string& error);
    bool LockFolder(const std::string& folder, std::string& error);
    void LogUnparsed(const Pending& message);
    void ImportMailbox(const std::string& mailbox);
    void AddPending(Pending pending);
    // Hands the batch read so far to the decoding threads, once the one before is done.
    void DecodeBatch();
    // Waits for the batch being decoded and imports its messages in order.
    void FinishDecoding();
    void ImportMessage(Pending& message);
    void ImportImage(const std::string& mailbox, const std::string& messageId,
                     const zv::MailImage& image, Listed size, const std::string& hash);
    // A file of the folder of this size whose bytes have this content hash; empty when there
    // is none.
    std::string FindSameBytes(std::size_t size, const std::string& hash);
    // Whether the document and the sources file are regular files, or not there yet.
    bool CheckDocument(std::string& error) const;
    bool CheckSources(std::string& error) const;
    bool WriteDocument(std::string& error);
    bool WriteSources(std::string& error);
    bool WriteCategoryName(std::string& error);
    void LogSummary();

    MailImportOptions m_options;
    LogLine m_log;
    MailImportSummary m_summary;
    std::map<std::uintmax_t, std::vector<std::string>> m_filesBySize;  // of the folder, by size
    std::map<std::string, Listed> m_images;       // every image name found or written
    std::map<std::string, std::string> m_fileHashes;  // content hashes of the folder's files
    std::vector<std::string> m_sourceRows;        // in order, without duplicates
    std::set<std::string> m_sourceRowSet;
    std::map<std::string, int> m_otherParts;      // parts that are no images, by their kind
    Batch m_batch;                                // read, not yet decoding
    std::size_t m_batchBytes = 0;
    Batch m_decoding;                             // on the decoding threads
    std::future<void> m_decoded;
    zv::CWorkFolderLock m_lock;
};
