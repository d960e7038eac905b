/*
 * Reads a mailbox and hands its messages one by one to a callback. ReadMailbox chooses the way in:
 * a folder goes to ReadMaildir, a file that starts with "From " to CMboxScan, and any other file
 * is taken as one message. All three end in ReadMessage, which checks the size, reads the bytes,
 * checks the bounds and only then parses. A message that fails is still handed on with its
 * outcome, so the bool result speaks of the mailbox, not of its messages.
 */
#include "Mailbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "MessageBounds.h"
#include "MessageParse.h"
#include "platform/RegularFile.h"
#include "platform/StringFormat.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

using OnMessage = std::function<void(const MailboxMessage&)>;
using Outcome = MailboxMessage::Outcome;

// Closes its descriptor when it goes out of scope. Copying is barred because two owners would
// close the same number twice.
class CFile {
  public:
    explicit CFile(int fd) : m_fd(fd) {}
    ~CFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// Fills `bytes` with exactly `size` bytes or fails. pread may return less than was asked, hence
// the loop, and it leaves the file position alone. The size must fit a guint, the length type of
// GByteArray.
bool ReadAt(int fd, std::uint64_t at, std::size_t size, GByteArray* bytes, std::string& error) {
    g_byte_array_set_size(bytes, static_cast<guint>(size));
    for (std::size_t done = 0; done < size;) {
        const ssize_t n =
            ::pread(fd, bytes->data + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end of the file came before `size` bytes, so the file is shorter now than
        // when it was measured.
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The stream owns the bytes: GMime parses them where they are, without a copy.
GPtr<GMimeMessage> Parse(GByteArray* bytes, std::string& reason) {
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    // The bytes are one message already cut out, so the parser must not look for mbox separators
    // itself.
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        reason = "cannot be parsed";
    else if (!HasHeaders(message.get()))
        reason = "has no header";
    // The reason decides the result, so it has to be empty when Parse is called.
    return reason.empty() ? std::move(message) : nullptr;
}

// Reads the message at bytes [begin, end) of the file and hands it on, parsed or with the
// reason it was not. Only what the limits admit is read at all.
void ReadMessage(int fd, std::uint64_t begin, std::uint64_t end, const std::string& where,
                 const MailLimits& limits, const OnMessage& onMessage) {
    MailboxMessage read{where, nullptr, {}, Outcome::kParsed, {}};
    // The callers keep end at or above begin; otherwise this unsigned difference would wrap to a
    // huge size.
    if (end - begin > limits.nMaxMessageSize) {
        read.outcome = Outcome::kRefused;
        const std::size_t limit = limits.nMaxMessageSize;
        // A limit of 128 << 20 reads "128 MB"; one of 1500000 is no whole number of megabytes and
        // is given in bytes.
        read.error = limit % (1u << 20) == 0
                         ? StrPrintf("not read: larger than %zu MB", limit >> 20)
                         : StrPrintf("not read: larger than %zu bytes", limit);
        onMessage(read);
        return;
    }
    GByteArray* bytes = g_byte_array_new();
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (!ReadAt(fd, begin, size, bytes, read.error)) {
        // Until Parse takes the array over, each early return has to release it.
        g_byte_array_unref(bytes);
        read.outcome = Outcome::kUnreadable;
        read.error = "cannot be read: " + read.error;
        onMessage(read);
        return;
    }
    // Bounded before GMime builds its tree, which costs many times the bytes of a header flood
    // or of empty parts.
    const MessageBounds bounds = CheckMessageBounds(
        std::string_view(reinterpret_cast<const char*>(bytes->data), bytes->len), limits);
    if (bounds.bRefused) {
        g_byte_array_unref(bytes);
        read.outcome = Outcome::kRefused;
        read.error = "not read: " + bounds.reason;
        onMessage(read);
        return;
    }
    if (bounds.bCut) {
        // Shortens the array in place, so the parser sees the message end just before the part
        // that met the limit.
        g_byte_array_set_size(bytes, static_cast<guint>(bounds.nKeepBytes));
        read.cut = bounds.reason;
    }
    GPtr<GMimeMessage> message = Parse(bytes, read.error);
    // The callback only borrows this pointer: the message is released when ReadMessage returns.
    read.message = message.get();
    if (!message) read.outcome = Outcome::kUnparsable;
    onMessage(read);
}

// Finds the messages of an mbox, each after a line that starts with "From ", reading the file
// in pieces: whatever its lines, only the offsets are kept.
class CMboxScan {
  public:
    // Limits and callback are kept by reference, so both must outlive the scan.
    CMboxScan(int fd, const MailLimits& limits, const OnMessage& onMessage)
        : m_fd(fd), m_limits(limits), m_onMessage(onMessage) {}

    // Callbacks run while the file is still being scanned. On a read error the messages already
    // handed on stand, and the one still open is not emitted.
    bool Run(std::string& error) {
        std::vector<char> buffer(1 << 16);
        for (std::uint64_t at = 0;;) {
            const ssize_t n = ::pread(m_fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::strerror(errno);
                return false;
            }
            if (n == 0) break;
            Feed(buffer.data(), static_cast<std::size_t>(n), at);
            at += static_cast<std::uint64_t>(n);
            m_size = at;
        }
        // The separator was the last thing in the file, so its message is empty but still counted
        // and reported.
        if (m_bInFromLine) m_bodyStart = m_size;  // a last "From " line without an end
        if (m_bodyStart != kNone) Emit(m_size);
        return true;
    }

  private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    static constexpr char kFrom[] = "From ";

    // The state lives in members, so a "From " split between two pieces, say "Fr" and "om ", is
    // still matched.
    void Feed(const char* data, std::size_t size, std::uint64_t offset) {
        for (std::size_t i = 0; i < size;) {
            if (m_matched < 0) {  // the rest of this line cannot make it a "From " line
                // Jumps straight to the line's end, which spares long body lines the byte-by-byte
                // matching.
                const void* newline = std::memchr(data + i, '\n', size - i);
                if (newline == nullptr) return;
                i = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
            }
            const char c = data[i];
            if (c == '\n') {
                EndLine(offset + i + 1);
            } else if (m_matched >= 0 && m_matched < 5) {
                // "Frog" counts up to 3, then falls to -1 at the 'g' and the rest of the line is
                // skipped.
                m_matched = c == kFrom[m_matched] ? m_matched + 1 : -1;
                if (m_matched == 5) StartMessage();
            }
            ++i;
        }
    }

    // Called with the offset just past the newline. If the line was a separator, the message's own
    // bytes start there.
    void EndLine(std::uint64_t next) {
        if (m_bInFromLine) m_bodyStart = next;
        m_bInFromLine = false;
        m_lineStart = next;
        m_matched = 0;
    }

    // A separator ends the message before it at the separator's first byte. In "From a\nA:
    // b\n\nFrom c\n" the second one starts at 13, so the first message is bytes [7, 13). No blank
    // line is required before it.
    void StartMessage() {
        if (m_bodyStart != kNone) Emit(m_lineStart);
        m_bInFromLine = true;
        m_matched = -1;  // the rest of the line is the separator's
    }

    // Messages are numbered from 1. Resetting the body start marks that no message is open, so the
    // same bytes are not emitted twice.
    void Emit(std::uint64_t end) {
        ++m_index;
        ReadMessage(m_fd, m_bodyStart, std::max(end, m_bodyStart),
                    "message " + std::to_string(m_index), m_limits, m_onMessage);
        m_bodyStart = kNone;
    }

    int m_fd;
    const MailLimits& m_limits;
    const OnMessage& m_onMessage;
    int m_matched = 0;  // bytes of "From " matched on this line; -1: none can be
    bool m_bInFromLine = false;
    std::uint64_t m_lineStart = 0;
    std::uint64_t m_bodyStart = kNone;
    std::uint64_t m_size = 0;
    int m_index = 0;
};

// The size at this moment: bytes added later are not read, and a file that shrinks afterwards
// makes ReadAt fail.
std::uint64_t FileSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// A file shorter than five bytes is no mbox and is read as a single message.
bool StartsWithFromLine(int fd) {
    char head[5] = {};
    return ::pread(fd, head, sizeof head, 0) == 5 && std::memcmp(head, "From ", 5) == 0;
}

bool ReadMaildir(const fs::path& folder, const MailLimits& limits, const OnMessage& onMessage,
                 std::string& error) {
    std::vector<fs::path> files;
    // A missing cur or new is passed over: ReadMailbox has already seen that at least one of them
    // exists.
    for (const char* sub : {"cur", "new"}) {
        std::error_code ec;
        if (!fs::is_directory(folder / sub, ec)) continue;
        // The error code forms keep a failing folder from throwing. The loop stops on an error,
        // which is reported below before any message is read.
        for (fs::directory_iterator it(folder / sub, ec), end; !ec && it != end; it.increment(ec))
            // Whatever is there is meant as a message: one that is no file is named, not lost.
            if (it->path().filename().string().front() != '.') files.push_back(it->path());
        if (ec) {
            error = (folder / sub).string() + ": " + ec.message();
            return false;
        }
    }
    // Directory order is unspecified; sorting makes runs repeatable and puts cur before new.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string where =
            file.parent_path().filename().string() + "/" + file.filename().string();
        std::string openError;
        // Closed at the end of each pass, so a large folder holds only one message file open at a
        // time.
        const CFile opened(OpenRegularFile(file.string(), true, openError));
        if (opened.Get() < 0) {
            // One file that cannot be opened is reported as a message of its own, and the others
            // are still read.
            onMessage({where, nullptr, "cannot be read: " + openError, Outcome::kUnreadable, {}});
            continue;
        }
        ReadMessage(opened.Get(), 0, FileSize(opened.Get()), where, limits, onMessage);
    }
    return true;
}

}  // namespace

bool ReadMailbox(const std::string& path, const MailLimits& limits, const OnMessage& onMessage,
                 std::string& error) {
    // Has to come before the first Parse, which uses GMime.
    EnsureGMime();
    std::error_code ec;
    // A path that cannot be examined counts as no folder here and goes on to the open below.
    if (fs::is_directory(path, ec)) {
        if (!fs::is_directory(fs::path(path) / "cur", ec) &&
            !fs::is_directory(fs::path(path) / "new", ec)) {
            error = path + ": a folder that is no Maildir (it has neither cur/ nor new/)";
            return false;
        }
        return ReadMaildir(path, limits, onMessage, error);
    }
    std::string openError;
    const CFile file(OpenRegularFile(path, true, openError));
    if (file.Get() < 0) {
        error = path + ": " + openError;
        return false;
    }
    if (!StartsWithFromLine(file.Get())) {
        // True even when the message could not be read or parsed: its outcome has gone to the
        // callback.
        ReadMessage(file.Get(), 0, FileSize(file.Get()), "the message", limits, onMessage);
        return true;
    }
    if (CMboxScan(file.Get(), limits, onMessage).Run(error)) return true;
    error = path + ": " + error;
    return false;
}

bool ReadMailbox(const std::string& path, const OnMessage& onMessage, std::string& error) {
    return ReadMailbox(path, MailLimits{}, onMessage, error);
}

}  // namespace zv
