#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// Where a header line goes into a message kept byte for byte: at the top of its header, after
// an mbox "From " envelope line when it starts with one, and ended as the message's header lines
// are ("\r\n" or "\n"; a deliverer may put an LF envelope line before a CRLF message).
struct HeaderInsertion {
    std::size_t offset = 0;
    std::string ending = "\n";
};

HeaderInsertion FindHeaderInsertion(std::string_view message);

// Where the top-level header that starts at `from` ends: the start of its blank line, or the end
// of the message when there is none.
std::size_t FindHeaderEnd(std::string_view message, std::size_t from);

// The name every header line of ours starts with.
inline constexpr std::string_view kOurHeaderPrefix = "X-Zorvane-Image-Spam";

// A header line that came with a message under our name, in any case, is renamed by putting
// this right after the prefix: no rule takes it for ours, and taking the nine bytes out again
// gives the line back as it came. Folded continuation lines go with their line unchanged.
inline constexpr std::string_view kIncomingMark = "-Incoming";

// Whether the header line that `text` starts with has a name that starts with ours.
bool IsUnderOurName(std::string_view text);

// The start of the line after the one that starts at `line`, or the end of `message`.
std::size_t NextLine(std::string_view message, std::size_t line);

// Text made safe for one unfolded header line: control characters (line breaks above all) and
// bytes outside printable ASCII become spaces or '?'.
std::string HeaderSafeText(std::string_view text);

}  // namespace zv
