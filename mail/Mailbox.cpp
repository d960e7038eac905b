#include "Mailbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "MessageParse.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

// A stream over a regular file opened read-only; null with the reason otherwise.
GPtr<GMimeStream> OpenReadOnly(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file";
        return nullptr;
    }
    return GPtr<GMimeStream>(g_mime_stream_fs_new(fd));  // the stream closes it
}

bool StartsWithFromLine(GMimeStream* stream) {
    char head[5] = {};
    const gssize n = g_mime_stream_read(stream, head, sizeof head);
    g_mime_stream_reset(stream);
    return n == 5 && std::memcmp(head, "From ", 5) == 0;
}

void ReadOne(GMimeStream* stream, const std::string& where,
             const std::function<void(const MailboxMessage&)>& onMessage) {
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    MailboxMessage read{where, message.get(), {}};
    if (!message) {
        read.error = "cannot be parsed";
    } else if (!HasHeaders(message.get())) {
        read.message = nullptr;
        read.error = "has no header";
    }
    onMessage(read);
}

void ReadMbox(GMimeStream* stream, const std::function<void(const MailboxMessage&)>& onMessage) {
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MBOX);
    for (int index = 1; !g_mime_parser_eos(parser.get()); ++index) {
        GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
        MailboxMessage read{"message " + std::to_string(index), message.get(), {}};
        if (!message) {
            // The parser cannot find the next message after this: the rest is unread.
            read.error = "cannot be parsed; the rest of the mbox is not read";
            onMessage(read);
            return;
        }
        onMessage(read);
    }
}

bool ReadMaildir(const fs::path& folder,
                 const std::function<void(const MailboxMessage&)>& onMessage, std::string& error) {
    std::vector<fs::path> files;
    for (const char* sub : {"cur", "new"}) {
        std::error_code ec;
        if (!fs::is_directory(folder / sub, ec)) continue;
        for (fs::directory_iterator it(folder / sub, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().front() != '.' && it->is_regular_file(ec))
                files.push_back(it->path());
        if (ec) {
            error = (folder / sub).string() + ": " + ec.message();
            return false;
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string where = file.parent_path().filename().string() + "/" +
                                  file.filename().string();
        std::string openError;
        GPtr<GMimeStream> stream = OpenReadOnly(file.string(), openError);
        if (!stream) {
            onMessage({where, nullptr, openError});
            continue;
        }
        ReadOne(stream.get(), where, onMessage);
    }
    return true;
}

}  // namespace

bool ReadMailbox(const std::string& path,
                 const std::function<void(const MailboxMessage& message)>& onMessage,
                 std::string& error) {
    EnsureGMime();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        if (!fs::is_directory(fs::path(path) / "cur", ec) &&
            !fs::is_directory(fs::path(path) / "new", ec)) {
            error = path + ": a folder that is no Maildir (it has neither cur/ nor new/)";
            return false;
        }
        return ReadMaildir(path, onMessage, error);
    }
    GPtr<GMimeStream> stream = OpenReadOnly(path, error);
    if (!stream) return false;
    if (StartsWithFromLine(stream.get()))
        ReadMbox(stream.get(), onMessage);
    else
        ReadOne(stream.get(), "the message", onMessage);
    return true;
}

}  // namespace zv
