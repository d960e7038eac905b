#pragma once
#include <string>
#include <string_view>

namespace zv {

// Text made safe for HTML and SVG content and quoted attribute values: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

}  // namespace zv
