#include "MessagePass.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

#include "mail/HeaderInsert.h"
#include "platform/StringFormat.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

// Past this a message is passed on unread, as one a filter must not hold in memory.
constexpr std::size_t kMaxMessageBytes = std::size_t{128} << 20;

const char* const kHeaderName = "X-Zorvane-Image-Spam: ";

struct MailInput {
    std::FILE* file = nullptr;
    bool bOwned = false;
    ~MailInput() {
        if (bOwned && file != nullptr) std::fclose(file);
    }
};

// Reads until the end or until more than `limit` bytes are held; `more` tells which.
bool ReadUpTo(std::FILE* in, std::size_t limit, std::string& bytes, bool& more) {
    char chunk[64 * 1024];
    while (bytes.size() <= limit) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
        bytes.append(chunk, n);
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
        try {
            verdict = decide(message, reason);
        } catch (const std::exception& e) {
            reason = std::string("internal error: ") + e.what();
        }
    }
    if (!reason.empty() || verdict.empty())
        verdict = "error (" + HeaderSafeText(reason.empty() ? "no verdict" : reason) + ")";
    return verdict;
}

}  // namespace

bool PassMessage(const std::string& path, std::FILE* out, const MessageVerdictFn& decide,
                 std::string& verdict, std::string& error) {
    MailInput input;
    if (path == "-") {
        input.file = stdin;
    } else {
        input.file = std::fopen(path.c_str(), "rb");
        input.bOwned = true;
        std::error_code ec;
        if (input.file != nullptr && !fs::is_regular_file(path, ec)) {
            error = "cannot read the message " + path + ": not a regular file";
            return false;
        }
    }
    std::string message;
    bool more = false;
    if (input.file == nullptr || !ReadUpTo(input.file, kMaxMessageBytes, message, more)) {
        error = "cannot read the message " + path + ": " + std::strerror(errno);
        return false;
    }
    verdict = Judge(message, more, decide);
    // The message is written as it came, with the one line added at the top of its header.
    const HeaderInsertion at = FindHeaderInsertion(message);
    const std::string line = kHeaderName + verdict + at.ending;
    const std::string_view whole(message);
    bool written = WriteAll(out, whole.substr(0, at.offset)) && WriteAll(out, line) &&
                   WriteAll(out, whole.substr(at.offset));
    char chunk[64 * 1024];
    for (std::size_t n; written && more && (n = std::fread(chunk, 1, sizeof chunk, input.file)) > 0;)
        written = WriteAll(out, std::string_view(chunk, n));
    if (more && std::ferror(input.file)) {
        error = "cannot read the rest of the message " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!written || std::fflush(out) != 0) {
        error = std::string("cannot write the message: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zv
