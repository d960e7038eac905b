#pragma once
#include <functional>
#include <string>

#include "GMimeHandle.h"

namespace zv {

// One message of a mailbox as it was read.
struct MailboxMessage {
    std::string where;             // "message 3" of an mbox, the file's name in a Maildir
    GMimeMessage* message = nullptr;  // null: it could not be parsed, `error` says why
    std::string error;
};

// Reads every message of a mailbox: an mbox file (messages after "From " lines), a Maildir
// folder (the files of cur/ and new/, by name) or a file holding one message. Every file is
// opened read-only. False, with the reason, when the mailbox cannot be opened at all.
bool ReadMailbox(const std::string& path,
                 const std::function<void(const MailboxMessage& message)>& onMessage,
                 std::string& error);

}  // namespace zv
