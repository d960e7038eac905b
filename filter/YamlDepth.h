#pragma once
#include <cstddef>
#include <string_view>

namespace zv {

// How deeply the YAML text nests, as a parser that recurses per level would go: flow
// collections opened by '[' or '{', block sequence markers "- " on one line, and the
// indentation of block maps. A cheap scan of the bytes, stopping once `stopAbove` is passed;
// it may count higher than the structure truly is, never lower. Brackets in quoted strings
// and in the middle of plain text are not counted.
std::size_t YamlNestingDepth(std::string_view text, std::size_t stopAbove);

}  // namespace zv
