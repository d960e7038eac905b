#pragma once
#include <cstddef>
#include <string_view>

namespace zv {

// What a cheap scan of YAML text tells before a parser sees it.
struct YamlShape {
    // How deeply it nests, as a parser that recurses per level would go: flow collections
    // opened by '[' or '{', block sequence markers "- " on one line, and the indentation of
    // block maps. It may count higher than the structure truly is, never lower; brackets in
    // quoted strings and in the middle of plain text are not counted.
    std::size_t depth = 0;
    // A line outside brackets that is neither a key, a sequence item, a bracketed value, the
    // header nor a document marker: OpenCV's parser can loop for ever on some of them.
    bool bBareLine = false;
};

// Scans `text`, stopping once the depth passes `stopAbove` or a bare line is met.
YamlShape ScanYamlShape(std::string_view text, std::size_t stopAbove);

}  // namespace zv
