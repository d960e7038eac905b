/*
 * Walks a raw message line by line and counts the header blocks, fields and bytes a parser would
 * build its tree from, without building one. AddLine tries each line as a boundary first, then as
 * part of the current header; the header's end tells from its Content-Type whether a multipart
 * opens or a forwarded message begins. m_open holds the multiparts around the current line,
 * outermost first. The first limit met stops the scan for good, and Result then tells whether to
 * cut the message or refuse it.
 */
#include "MessageBounds.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/StringFormat.h"

namespace zv {
namespace {

bool IsBlank(std::string_view line) {
    return line == "\n" || line == "\r\n";
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The prefix must be given in lower case, as only the text is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The boundary parameter of a Content-Type value; empty when it has none.
std::string BoundaryOf(const std::string& value) {
    // The search runs on the lowered copy but the result is cut from `value`, since boundaries are
    // case-sensitive. Both have the same length, so offsets carry over.
    const std::string lower = Lower(value);
    for (std::size_t at = lower.find("boundary"); at != std::string::npos;
         at = lower.find("boundary", at + 1)) {
        // The name must stand at the start or after ';' or a space, so "xboundary=" is passed
        // over.
        if (at > 0 && lower[at - 1] != ';' && !IsSpace(lower[at - 1])) continue;
        std::size_t i = at + 8;
        while (i < value.size() && IsSpace(value[i])) ++i;
        if (i >= value.size() || value[i] != '=') continue;
        ++i;
        while (i < value.size() && IsSpace(value[i])) ++i;
        if (i < value.size() && value[i] == '"') {
            const std::size_t end = value.find('"', i + 1);
            // A quoted boundary may hold spaces and ';'. Without a closing quote it runs to the
            // end of the value.
            return value.substr(i + 1, (end == std::string::npos ? value.size() : end) - i - 1);
        }
        std::size_t end = i;
        while (end < value.size() && value[end] != ';' && !IsSpace(value[end])) ++end;
        return value.substr(i, end - i);
    }
    return {};
}

}  // namespace

// The message's own header is the first block, at depth 0, and counts towards nMaxParts.
CMessageBoundsScan::CMessageBoundsScan(const MailLimits& limits) : m_limits(limits) {
    StartBlock(0, 0);
}

// Lines must come in order, not empty and with their endings, because the offsets are sums of
// their lengths. False means that no more lines are wanted.
bool CMessageBoundsScan::AddLine(std::string_view line) {
    if (m_bStopped) return false;
    m_nLineStart = m_nBytes;
    if (m_nBytes + line.size() > m_limits.nMaxMessageSize) {
        // A block start of 0 makes Stop refuse the whole message rather than cut it.
        m_nBlockStart = 0;
        return Stop("the message is larger than " + MegaBytes(m_limits.nMaxMessageSize));
    }
    // Boundaries are tested even inside a header: a part whose header has no blank line still ends
    // at the next boundary.
    if (!BoundaryLine(line) && m_bInHeader) {
        if (IsBlank(line))
            EndHeader(m_nBytes + line.size());
        else
            HeaderLine(line);
    }
    if (m_bStopped) return false;
    m_nBytes += line.size();
    return true;
}

MessageBounds CMessageBoundsScan::Result() const {
    if (m_bStopped) return m_result;
    return {m_nBytes, false, false, {}};
}

// Begins a header block. The old Content-Type is cleared, or a part without one would inherit it.
// The start is stored before the limits are tested, because Stop cuts there: with nMaxParts 8, the
// ninth block is the one left out.
void CMessageBoundsScan::StartBlock(int depth, std::size_t start) {
    m_bInHeader = true;
    m_nDepth = depth;
    m_nBlockStart = start;
    m_nBlockBytes = 0;
    m_field.clear();
    m_bInContentType = false;
    m_contentType.clear();
    if (++m_nBlocks > m_limits.nMaxParts)
        Stop(StrPrintf("the message has more than %d parts: the rest is not read",
                       m_limits.nMaxParts));
    else if (depth > m_limits.nMaxDepth)
        Stop(StrPrintf("parts nested more than %d levels deep: the rest is not read",
                       m_limits.nMaxDepth));
}

// A line that opens a part of an open multipart (the innermost that it names; the ones inside
// it end there) or closes one. Lines that merely begin with a boundary count as opening a part,
// so that the count never falls short of the parser's.
bool CMessageBoundsScan::BoundaryLine(std::string_view line) {
    if (line.size() < 3 || line[0] != '-' || line[1] != '-') return false;
    const std::string_view rest = line.substr(2);
    for (std::size_t i = m_open.size(); i-- > 0;) {
        const std::string& boundary = m_open[i].boundary;
        if (rest.substr(0, boundary.size()) != boundary) continue;
        const std::string_view after = rest.substr(boundary.size());
        const int depth = m_open[i].nDepth;
        // With boundary "b", "--b--" closes the multipart, while "--b--x" counts as opening a
        // part.
        if (after.substr(0, 2) == "--" && Trim(after.substr(2)).empty()) {
            m_open.resize(i);
            m_bInHeader = false;  // the epilogue, a body of the multipart around
            m_nDepth = depth;
        } else {
            // Drops the multiparts inside this one but keeps it open for its next parts. With "a"
            // open around "b", a line "--a" leaves only "a" and starts a block at depth 1.
            m_open.resize(i + 1);
            StartBlock(depth + 1, m_nLineStart);
        }
        return true;
    }
    return false;
}

void CMessageBoundsScan::HeaderLine(std::string_view line) {
    m_nBlockBytes += line.size();
    m_nHeaderTotal += line.size();
    if (m_nBlockBytes > m_limits.nMaxHeaderBytes) {
        Stop("a header larger than " + MegaBytes(m_limits.nMaxHeaderBytes) + RestNotRead());
        return;
    }
    if (m_nHeaderTotal > m_limits.nMaxHeaderTotal) {
        Stop("headers larger than " + MegaBytes(m_limits.nMaxHeaderTotal) + " in all" +
             RestNotRead());
        return;
    }
    // A folded line adds to the byte counts but not to the field count, and is kept only if it
    // continues a Content-Type.
    if (line.front() == ' ' || line.front() == '\t') {
        if (m_bInContentType) m_field += line;
        return;
    }
    if (++m_nHeaderFields > m_limits.nMaxHeaderFields) {
        Stop(StrPrintf("more than %d header fields", m_limits.nMaxHeaderFields) + RestNotRead());
        return;
    }
    // A field is complete only when the next one starts or the header ends. Of several
    // Content-Type fields the last one counts.
    if (m_bInContentType) m_contentType = m_field;
    m_bInContentType = StartsWithNoCase(line, "content-type:");
    m_field = m_bInContentType ? std::string(line.substr(13)) : std::string();
}

void CMessageBoundsScan::EndHeader(std::size_t bodyStart) {
    if (m_bInContentType) m_contentType = m_field;
    m_bInContentType = false;
    // Must precede the StartBlock below, which sets the flag again for a forwarded message.
    m_bInHeader = false;
    const std::string value = m_contentType;
    const std::string type = Lower(Trim(std::string_view(value).substr(0, value.find(';'))));
    if (type.rfind("multipart/", 0) == 0) {
        std::string boundary = BoundaryOf(value);
        // A multipart without a boundary is not opened, since no line could name its parts.
        if (!boundary.empty()) m_open.push_back({std::move(boundary), m_nDepth});
    } else if (type == "message/rfc822" || type == "message/news" || type == "message/global") {
        // A forwarded message has no boundary line of its own: its header starts right after this
        // blank line.
        StartBlock(m_nDepth + 1, bodyStart);
    }
}

// A limit met in the message's own header leaves nothing to read.
std::string CMessageBoundsScan::RestNotRead() const {
    return m_nBlockStart == 0 ? "" : ": the rest of the message is not read";
}

// If the block that met the limit starts at byte 900, the first 900 bytes are kept; if it starts
// at 0, nothing is left to keep and the message is refused.
bool CMessageBoundsScan::Stop(std::string reason) {
    m_bStopped = true;
    m_result.nKeepBytes = m_nBlockStart;
    m_result.bRefused = m_nBlockStart == 0;
    m_result.bCut = !m_result.bRefused;
    m_result.reason = std::move(reason);
    return false;
}

MessageBounds CheckMessageBounds(std::string_view message, const MailLimits& limits) {
    CMessageBoundsScan scan(limits);
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        // A last line without a newline is fed as well, so its bytes count too.
        const std::size_t length = end == std::string_view::npos ? message.size() : end + 1;
        if (!scan.AddLine(message.substr(0, length))) break;
        message.remove_prefix(length);
    }
    return scan.Result();
}

}  // namespace zv
