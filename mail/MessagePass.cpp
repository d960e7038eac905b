/*
 * Carries one message from a file or standard input to an output stream, adding the verdict header
 * on the way. PassMessage holds the message in memory up to a limit, Judge turns the callback's
 * answer or failure into a verdict, and WriteMarked writes the held bytes with our lines put in.
 * The header comes first in the output, so the verdict must be settled before anything but the
 * leading bytes can go out. What lies past the limit is then streamed unchanged after the held
 * part.
 */
#include "MessagePass.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string_view>

#include "mail/HeaderInsert.h"
#include "platform/RegularFile.h"
#include "platform/StringFormat.h"

namespace zv {
namespace {

// Past this a message is passed on unread, as one a filter must not hold in memory.
constexpr std::size_t kMaxMessageBytes = std::size_t{128} << 20;

// Standard input is not owned and stays open; a file opened by path is closed on every return.
struct MailInput {
    std::FILE* file = nullptr;
    bool bOwned = false;
    ~MailInput() {
        if (bOwned && file != nullptr) std::fclose(file);
    }
};

// Opens a message file; anything but a regular file (a FIFO above all, which would block) is
// refused before it is read.
std::FILE* OpenMessageFile(const std::string& path, std::string& error) {
    std::string reason;
    const int fd = OpenRegularFile(path, true, reason);
    std::FILE* file = nullptr;
    // O_NONBLOCK is cleared so that later reads wait for data instead of failing.
    if (fd >= 0 && (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
                    (file = ::fdopen(fd, "rb")) == nullptr))
        reason = std::strerror(errno);
    if (file == nullptr) {
        // fdopen takes over the descriptor only when it succeeds, so here it is still ours to
        // close.
        if (fd >= 0) ::close(fd);
        error = "cannot read the message " + path + ": " + reason;
    }
    return file;
}

// Reads until the end or until more than `limit` bytes are held; `more` tells which.
bool ReadUpTo(std::FILE* in, std::size_t limit, std::string& bytes, bool& more) {
    char chunk[64 * 1024];
    // The size is tested before each read, so up to 64 KB beyond the limit may be held; the caller
    // writes those bytes too, and none are lost.
    while (bytes.size() <= limit) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
        bytes.append(chunk, n);
        // fread comes back short only at the end or on an error, which ferror tells apart below.
        if (n < sizeof chunk) break;
    }
    more = bytes.size() > limit;
    return !std::ferror(in);
}

bool WriteAll(std::FILE* out, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

std::string Judge(const std::string& message, bool more, const MessageVerdictFn& decide) {
    std::string reason;
    std::string verdict;
    if (more) {
        reason = StrPrintf("the message is larger than %d MB and is not read",
                           static_cast<int>(kMaxMessageBytes >> 20));
    } else {
        // A std::exception from the callback becomes an error verdict, so the message is still
        // written.
        try {
            verdict = decide(message, reason);
        } catch (const std::exception& e) {
            reason = std::string("internal error: ") + e.what();
        }
    }
    return VerdictOrError(verdict, reason);
}

std::string OurHeaderLines(const std::string& verdict, const std::string& ending) {
    std::string lines = std::string(kOurHeaderPrefix) + ": " + verdict + ending;
    if (const std::string_view score = VerdictScore(verdict); !score.empty())
        lines += std::string(kOurHeaderPrefix) + "-Score: " + std::string(score) + ending;
    return lines;
}

// The message as it came but for our lines at the top of its header and the mark in the lines
// that came under our name; written piece by piece, as a message may be as large as we hold.
bool WriteMarked(std::FILE* out, std::string_view message, const std::string& verdict) {
    const HeaderInsertion at = FindHeaderInsertion(message);
    const std::size_t headerEnd = FindHeaderEnd(message, at.offset);
    if (!WriteAll(out, message.substr(0, at.offset)) ||
        !WriteAll(out, OurHeaderLines(verdict, at.ending)))
        return false;
    // `written` is how much of the input has gone out. For a line under our name at offset 100 and
    // a prefix of 20 characters, the input up to 120 is written, then the mark, and copying
    // resumes at 120 with the rest of the line.
    std::size_t written = at.offset;
    for (std::size_t line = at.offset; line < headerEnd; line = NextLine(message, line)) {
        if (!IsUnderOurName(message.substr(line, headerEnd - line))) continue;
        const std::size_t mark = line + kOurHeaderPrefix.size();
        if (!WriteAll(out, message.substr(written, mark - written)) ||
            !WriteAll(out, kIncomingMark))
            return false;
        written = mark;
    }
    return WriteAll(out, message.substr(written));
}

}  // namespace

std::string VerdictOrError(const std::string& verdict, const std::string& reason) {
    // A reason outweighs a verdict: when both are set, the error is what goes into the header.
    if (reason.empty() && !verdict.empty()) return verdict;
    return "error (" + HeaderSafeText(reason.empty() ? "no verdict" : reason) + ")";
}

std::string_view VerdictScore(std::string_view verdict) {
    for (const std::string_view start : {"yes (score ", "no (score "}) {
        if (verdict.rfind(start, 0) != 0) continue;
        const std::string_view rest = verdict.substr(start.size());
        // The score ends at the comma or the closing bracket, so "no (score 0.12)" gives "0.12".
        // The view points into the caller's verdict and must not outlive it.
        return rest.substr(0, rest.find_first_of(",)"));
    }
    return {};
}

bool PassMessage(const std::string& path, std::FILE* out, const MessageVerdictFn& decide,
                 std::string& verdict, std::string& error) {
    MailInput input;
    if (path == "-") {
        input.file = stdin;
    } else {
        input.file = OpenMessageFile(path, error);
        input.bOwned = true;
        if (input.file == nullptr) return false;
    }
    std::string message;
    bool more = false;
    if (!ReadUpTo(input.file, kMaxMessageBytes, message, more)) {
        error = "cannot read the message " + path + ": " + std::strerror(errno);
        return false;
    }
    verdict = Judge(message, more, decide);
    bool written = WriteMarked(out, message, verdict);
    char chunk[64 * 1024];
    // Runs only for a message past the limit, going on from where ReadUpTo left the stream.
    for (std::size_t n;
         written && more && (n = std::fread(chunk, 1, sizeof chunk, input.file)) > 0;)
        written = WriteAll(out, std::string_view(chunk, n));
    if (more && std::ferror(input.file)) {
        error = "cannot read the rest of the message " + path + ": " + std::strerror(errno);
        return false;
    }
    // Buffered output may fail only when flushed, on a full disk for one, so success is not
    // reported before this.
    if (!written || std::fflush(out) != 0) {
        error = std::string("cannot write the message: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zv
