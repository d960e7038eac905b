#pragma once
#include <functional>
#include <string>

#include "GMimeHandle.h"
#include "MailLimits.h"

namespace zv {

// One message of a mailbox as it was read.
struct MailboxMessage {
    enum class Outcome {
        kParsed,
        kUnparsable,  // GMime made no message of it, or one without a header
        kRefused,     // past a limit, left unparsed
        kUnreadable,  // its file could not be opened or read
    };
    std::string where;                // "message 3" of an mbox, the file's name in a Maildir
    GMimeMessage* message = nullptr;  // null: not parsed, `error` says why
    std::string error;
    Outcome outcome = Outcome::kParsed;
    std::string cut;  // why only the message's first parts were parsed; empty: all were
};

// Reads every message of a mailbox: an mbox file (messages after "From " lines), a Maildir
// folder (the files of cur/ and new/, by name) or a file holding one message. Every file is
// checked to be a regular file and opened read-only. A message is checked against the limits
// before it is parsed: one they refuse is not parsed, one they cut is parsed up to the cut. False,
// with the reason, when the mailbox cannot be opened at all.
bool ReadMailbox(const std::string& path, const MailLimits& limits,
                 const std::function<void(const MailboxMessage& message)>& onMessage,
                 std::string& error);
bool ReadMailbox(const std::string& path,
                 const std::function<void(const MailboxMessage& message)>& onMessage,
                 std::string& error);

}  // namespace zv
