#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// Where a header line goes into a message kept byte for byte: at the top of its header, after
// an mbox "From " envelope line when it starts with one, and ended as the message's first line
// is ("\r\n" or "\n").
struct HeaderInsertion {
    std::size_t offset = 0;
    std::string ending = "\n";
};

HeaderInsertion FindHeaderInsertion(std::string_view message);

// Text made safe for one unfolded header line: control characters (line breaks above all) and
// bytes outside printable ASCII become spaces or '?'.
std::string HeaderSafeText(std::string_view text);

}  // namespace zv
