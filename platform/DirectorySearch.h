#pragma once
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zv {

// True when name matches a wildcard pattern ('*' any run, '?' one character), ignoring the
// case of ASCII letters.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Names (without folder) of the entries of a directory that match the pattern, directories
// included, in ascending byte order. A pattern that holds a folder separator matches nothing.
std::vector<std::string> FindMatchingEntries(const std::string& directory,
                                             std::string_view pattern);
// The same; a folder that cannot be read sets `error` (and gives the names read before).
std::vector<std::string> FindMatchingEntries(const std::string& directory, std::string_view pattern,
                                             std::error_code& error);

}  // namespace zv
