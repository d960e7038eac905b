/*
 * Lists the entries of a folder whose names fit a wildcard. The search vets the pattern, walks the
 * folder once without descending, tests each bare name with the matcher and sorts what passed. The
 * shorter overload forwards to the other and drops the error, so its callers cannot tell an
 * unreadable folder from one without matches.
 */
#include "DirectorySearch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zv {
namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative glob match with a single backtrack point per '*'.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the latest star takes one more character: for "aab" against "*ab", 'b'
            // fails on the second 'a', so n restarts at 1 and the rest fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> FindMatchingEntries(const std::string& directory,
                                             std::string_view pattern) {
    std::error_code ignored;
    return FindMatchingEntries(directory, pattern, ignored);
}

std::vector<std::string> FindMatchingEntries(const std::string& directory, std::string_view pattern,
                                             std::error_code& ec) {
    std::vector<std::string> names;
    ec.clear();
    if (pattern.empty() || pattern.find('/') != std::string_view::npos) return names;
    // A failed open or step sets ec, which ends the loop.
    for (std::filesystem::directory_iterator it(directory.empty() ? "." : directory, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (MatchesPattern(name, pattern)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zv
