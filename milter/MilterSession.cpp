/*
 * Rebuilds each mail message from libmilter's callbacks, has it scored once it is complete, and
 * answers with header changes, a rejection, a quarantine or a temporary failure. A Session hangs
 * on the libmilter context from connect to close and is reused for each message of the connection.
 * MAIL FROM starts a message, the header and body callbacks append to it, and end of message
 * judges, decides, logs and ends it; abort and close end it too. Connections share g_context: the
 * options, the filter store, the job slots and the count of messages in flight.
 */
#include "MilterSession.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MilterLog.h"
#include "mail/HeaderInsert.h"
#include "mail/MessagePass.h"
#include "platform/StringFormat.h"

namespace {

// libmilter passes callbacks only its own context, so the shared state is reached through this
// pointer. MilterDescription sets it before it hands out any callback.
MilterContext* g_context = nullptr;

// One message of a connection, rebuilt as it came (header fields, blank line, body) for the
// same reader that classify-mail uses.
struct Session {
    bool bInMessage = false;
    std::string message;
    bool bOversize = false;
    std::string messageId;
    // The index counts from 1 among fields of the same name, ignoring case, as smfi_chgheader
    // expects it.
    std::vector<std::pair<std::string, int>> ours;  // incoming fields under our name, index
    std::map<std::string, int> ourCounts;           // per name in lower case

    void Start() {
        // Counted only when no message is open, so that a Start without an End before it does not
        // count one message twice and hold up the wait at shutdown.
        if (!bInMessage) g_context->nInFlight.fetch_add(1);
        bInMessage = true;
        message.clear();
        bOversize = false;
        messageId.clear();
        ours.clear();
        ourCounts.clear();
    }
    void End() {
        // Harmless when repeated: close calls End again after end of message or abort, and the
        // count must fall only once per message.
        if (bInMessage) g_context->nInFlight.fetch_sub(1);
        bInMessage = false;
        // Swapping frees the buffer, where clear() could keep its capacity for as long as the
        // connection stays open.
        std::string().swap(message);
    }
    void Append(std::string_view bytes) {
        // Later pieces are dropped too; otherwise a small one would fit the emptied buffer and a
        // fragment would pass for the message.
        if (bOversize) return;
        // A message of exactly the limit is still kept; one byte more gives it up.
        if (message.size() + bytes.size() > g_context->options.nMaxMessageBytes) {
            bOversize = true;
            std::string().swap(message);
            return;
        }
        message.append(bytes);
    }
};

// Null when OnConnect stored no session, so callers check before use.
Session* Of(SMFICTX* ctx) { return static_cast<Session*>(smfi_getpriv(ctx)); }

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Header values come with bare LF between folded lines; the message is kept in CRLF, as the
// body comes.
std::string CrlfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR is added only where none stands before the LF: "a\n b" becomes "a\r\n b", while
        // "a\r\n b" stays as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

sfsistat OnConnect(SMFICTX* ctx, char*, _SOCK_ADDR*) {
    try {
        smfi_setpriv(ctx, new Session);
    } catch (const std::exception&) {
        // Exceptions are caught here because they must not unwind into libmilter, which is C code.
        return SMFIS_TEMPFAIL;
    }
    return SMFIS_CONTINUE;
}

sfsistat Continue(SMFICTX*, char*) { return SMFIS_CONTINUE; }
sfsistat ContinueArgs(SMFICTX*, char**) { return SMFIS_CONTINUE; }
sfsistat ContinueNone(SMFICTX*) { return SMFIS_CONTINUE; }

sfsistat OnEnvFrom(SMFICTX* ctx, char**) {
    if (Session* session = Of(ctx)) session->Start();
    return SMFIS_CONTINUE;
}

sfsistat OnHeader(SMFICTX* ctx, char* name, char* value) {
    Session* session = Of(ctx);
    if (session == nullptr) return SMFIS_CONTINUE;
    try {
        if (!session->bInMessage) session->Start();
        const std::string_view field(name);
        if (zv::IsUnderOurName(field)) {
            // Counted even for an oversize message, since its incoming fields are removed as well
            // when it is accepted.
            const int index = ++session->ourCounts[Lower(field)];
            session->ours.emplace_back(field, index);
        }
        // The first non-empty Message-ID is kept, from at most 200 bytes of its value, and serves
        // the log line only.
        if (Lower(field) == "message-id" && session->messageId.empty())
            session->messageId = zv::HeaderSafeText(std::string_view(value).substr(0, 200));
        session->Append(std::string(field) + ": " + CrlfLines(value) + "\r\n");
    } catch (const std::exception&) {
        session->bOversize = true;  // judged as a message that cannot be held
    }
    return SMFIS_CONTINUE;
}

sfsistat OnEndOfHeader(SMFICTX* ctx) {
    // This blank line separates the header from the body for the reader; without it, body text
    // would be read as header fields.
    if (Session* session = Of(ctx)) session->Append("\r\n");
    return SMFIS_CONTINUE;
}

sfsistat OnBody(SMFICTX* ctx, unsigned char* bytes, size_t size) {
    Session* session = Of(ctx);
    if (session == nullptr) return SMFIS_CONTINUE;
    try {
        session->Append(std::string_view(reinterpret_cast<const char*>(bytes), size));
    } catch (const std::exception&) {
        session->bOversize = true;
    }
    return SMFIS_CONTINUE;
}

struct Verdict {
    std::string value;  // of our header line: the verdict or "error (<reason>)"
    int nJudged = 0;
    bool bError = false;
    bool bOversize = false;  // never judged, however often it comes again: always accepted
};

// Turns every outcome into a Verdict: an oversize message or a missing filter becomes a reason
// without taking a job slot.
Verdict JudgeSession(Session& session) {
    std::string verdict;
    std::string reason;
    int nJudged = 0;
    if (session.bOversize) {
        reason = zv::StrPrintf("the message is larger than %zu bytes and is not read",
                               g_context->options.nMaxMessageBytes);
    } else if (const auto filter = g_context->filters.Current(); !filter) {
        reason = "no filter";
    } else {
        // One job slot per message scored: the rest wait here, their bytes already held.
        g_context->jobs.acquire();
        try {
            MailJudgement judgement = filter->judge.Judge(session.message);
            verdict = std::move(judgement.verdict);
            reason = std::move(judgement.reason);
            nJudged = judgement.nJudged;
        } catch (const std::exception& e) {
            // Exceptions from the judge become a reason here, so that the slot is still released
            // below. A lost slot would lower the number of jobs for good, and with one job block
            // every later message.
            reason = std::string("internal error: ") + e.what();
        } catch (...) {
            reason = "internal error";
        }
        g_context->jobs.release();
    }
    Verdict result;
    // An empty verdict counts as an error even when the judge gave no reason.
    result.bError = !reason.empty() || verdict.empty();
    result.value = zv::VerdictOrError(verdict, reason);
    result.nJudged = nJudged;
    result.bOversize = session.bOversize;
    return result;
}

// Deletes the fields that arrived under our name, so that a sender's own verdict is not mistaken
// for ours; a null value is libmilter's way to delete.
void RemoveIncoming(SMFICTX* ctx, const Session& session) {
    // The last first, so that removing one never moves the index of another.
    for (auto it = session.ours.rbegin(); it != session.ours.rend(); ++it)
        smfi_chgheader(ctx, const_cast<char*>(it->first.c_str()), it->second, nullptr);
}

void AddOurHeaders(SMFICTX* ctx, const std::string& verdict) {
    const std::string name(zv::kOurHeaderPrefix);
    smfi_addheader(ctx, const_cast<char*>(name.c_str()), const_cast<char*>(verdict.c_str()));
    const std::string score(zv::VerdictScore(verdict));
    // A verdict that carries no score gets the first header alone.
    if (score.empty()) return;
    const std::string scoreName = name + "-Score";
    smfi_addheader(ctx, const_cast<char*>(scoreName.c_str()), const_cast<char*>(score.c_str()));
}

std::string Macro(SMFICTX* ctx, const char* name) {
    const char* value = smfi_getsymval(ctx, const_cast<char*>(name));
    return value != nullptr ? zv::HeaderSafeText(value) : "-";
}

// Must run within the end-of-message callback, the only place where libmilter allows header
// changes and quarantine. `action` returns the outcome for the log.
sfsistat Decide(SMFICTX* ctx, Session& session, const Verdict& verdict, std::string& action) {
    const MilterOptions& options = g_context->options;
    // An oversize message is exempt: it would be just as large on the next try, and the sender
    // would retry in vain.
    if (verdict.bError && !verdict.bOversize && options.bTempfailOnError) {
        action = "tempfail";
        smfi_setreply(ctx, const_cast<char*>("451"), const_cast<char*>("4.3.0"),
                      const_cast<char*>("Image spam filter: message not judged, try again later"));
        return SMFIS_TEMPFAIL;
    }
    // Tests for a prefix: rfind from position 0 can match only at the very start.
    const bool bSpam = verdict.value.rfind("yes", 0) == 0;
    if (bSpam && options.action == SpamAction::kReject) {
        action = "reject";
        smfi_setreply(ctx, const_cast<char*>("550"), const_cast<char*>("5.7.1"),
                      const_cast<char*>("Message rejected as image spam"));
        return SMFIS_REJECT;
    }
    // Removal comes before adding, as the recorded indices count only the fields that came with
    // the message. Rejected and deferred messages return earlier and need no header changes.
    RemoveIncoming(ctx, session);
    AddOurHeaders(ctx, verdict.value);
    action = "accept";
    if (bSpam && options.action == SpamAction::kQuarantine) {
        smfi_quarantine(ctx, const_cast<char*>("image spam"));
        action = "quarantine";
    }
    // A quarantined message also returns continue: the mail server accepts it and holds it.
    return SMFIS_CONTINUE;
}

sfsistat OnEndOfMessage(SMFICTX* ctx) {
    Session* session = Of(ctx);
    if (session == nullptr) return SMFIS_CONTINUE;
    // The time logged includes any wait for a job slot, not just the scoring.
    const auto start = std::chrono::steady_clock::now();
    Verdict verdict;
    sfsistat status = SMFIS_CONTINUE;
    std::string action = "accept";
    try {
        verdict = JudgeSession(*session);
        status = Decide(ctx, *session, verdict, action);
    } catch (const std::exception& e) {
        verdict.value = "error (internal error)";
        MilterLog(std::string("internal error: ") + e.what());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::string_view score = zv::VerdictScore(verdict.value);
    // Only the verdict's first word is logged as verdict: "error (no filter)" gives verdict=error,
    // and the whole value follows as reason.
    MilterLog(zv::StrPrintf("queue=%s message-id=%s verdict=%s score=%s images=%d ms=%.1f action=%s",
                            Macro(ctx, "i").c_str(),
                            session->messageId.empty() ? "-" : session->messageId.c_str(),
                            verdict.value.substr(0, verdict.value.find(' ')).c_str(),
                            score.empty() ? "-" : std::string(score).c_str(), verdict.nJudged,
                            ms, action.c_str()) +
              (verdict.bError ? " reason=" + verdict.value : ""));
    // Comes after the log line, because shutdown waits for the in-flight count and may exit the
    // process once it reaches zero.
    session->End();
    return status;
}

sfsistat OnAbort(SMFICTX* ctx) {
    // The session itself stays, as the connection may bring another message.
    if (Session* session = Of(ctx)) session->End();
    return SMFIS_CONTINUE;
}

sfsistat OnClose(SMFICTX* ctx) {
    Session* session = Of(ctx);
    if (session != nullptr) session->End();
    delete session;
    // Cleared so that libmilter's context keeps no pointer to the deleted session.
    smfi_setpriv(ctx, nullptr);
    return SMFIS_CONTINUE;
}

}  // namespace

smfiDesc MilterDescription(MilterContext& context) {
    g_context = &context;
    smfiDesc desc{};
    desc.xxfi_name = const_cast<char*>("zorvane-milter");
    desc.xxfi_version = SMFI_VERSION;
    // libmilter refuses header changes and quarantine requests that are not declared here.
    desc.xxfi_flags = SMFIF_ADDHDRS | SMFIF_CHGHDRS | SMFIF_QUARANTINE;
    // Every stage has a callback: a stage left out is negotiated away, and some clients stop at
    // its first command.
    desc.xxfi_connect = OnConnect;
    desc.xxfi_helo = Continue;
    desc.xxfi_envfrom = OnEnvFrom;
    desc.xxfi_envrcpt = ContinueArgs;
    desc.xxfi_header = OnHeader;
    desc.xxfi_eoh = OnEndOfHeader;
    desc.xxfi_body = OnBody;
    desc.xxfi_eom = OnEndOfMessage;
    desc.xxfi_abort = OnAbort;
    desc.xxfi_close = OnClose;
    desc.xxfi_data = ContinueNone;
    return desc;
}
