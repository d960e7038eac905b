#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "MailLimits.h"

namespace zv {

// What a message may be given to the MIME parser as: the first `nKeepBytes` bytes, all of them
// unless a limit was met. A cut keeps every part that starts before the limit; a refusal keeps
// nothing (the top header alone passes a limit, or the message is larger than the parser may
// take).
struct MessageBounds {
    std::size_t nKeepBytes = 0;
    bool bCut = false;
    bool bRefused = false;
    std::string reason;  // why it was cut or refused; empty when kept whole
};

// Checks a message against the limits line by line, before any MIME tree is built: the bytes of
// each header block (the message's, a part's, a forwarded message's), the bytes and fields of all
// of them (the parser spends some 400 bytes and 5 us on a field), the parts opened by the
// boundaries that multipart Content-Type fields declare, and how deep they nest. It reads only
// Content-Type fields and boundary lines and keeps a few numbers per open multipart, so it costs
// one pass and no copy. The parts it counts are the header blocks that the parser would turn
// into objects, so a message it keeps stays within `nMaxParts` objects and `nMaxDepth` levels.
MessageBounds CheckMessageBounds(std::string_view message, const MailLimits& limits);

// The same check fed one line at a time (each with its line ending), for a reader that splits a
// mailbox itself: AddLine is false from the line at which the message must be cut on; Result()
// then says where.
class CMessageBoundsScan {
  public:
    explicit CMessageBoundsScan(const MailLimits& limits);
    bool AddLine(std::string_view line);
    MessageBounds Result() const;

  private:
    struct Level {
        std::string boundary;  // of an open multipart
        int nDepth = 0;        // of the multipart itself
    };
    void StartBlock(int depth, std::size_t start);
    bool BoundaryLine(std::string_view line);
    void HeaderLine(std::string_view line);
    void EndHeader(std::size_t bodyStart);
    std::string RestNotRead() const;
    bool Stop(std::string reason);

    const MailLimits m_limits;
    std::vector<Level> m_open;
    std::size_t m_nBytes = 0;       // bytes fed and kept
    std::size_t m_nLineStart = 0;   // of the line being looked at
    std::size_t m_nBlockStart = 0;  // where the header block being read began (a boundary line)
    std::size_t m_nBlockBytes = 0;
    std::size_t m_nHeaderTotal = 0;
    int m_nHeaderFields = 0;
    int m_nBlocks = 0;
    int m_nDepth = 0;  // of the block being read, or of the body being skipped
    bool m_bInHeader = true;
    std::string m_field;  // the Content-Type field being unfolded, lower-case
    bool m_bInContentType = false;
    std::string m_contentType;  // the last one of the block
    bool m_bStopped = false;
    MessageBounds m_result;
};

}  // namespace zv
