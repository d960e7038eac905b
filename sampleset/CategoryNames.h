#pragma once
#include <array>
#include <string>
#include <string_view>

// The names of the six spam categories (the first digit of a spam image's name), kept beside a
// sample folder's images in categories.csv as lines "digit,name". Written by the generator
// and by Import Mail; a folder without the file, or a digit without a line, has "category N".
inline constexpr const char* kCategoryNamesFile = "categories.csv";
inline constexpr int kNamedCategories = 6;

struct CategoryNames {
    std::array<std::string, kNamedCategories> names;  // empty: not named

    // "stocks", or "category 3" when not named; "category N" outside 1..6 too.
    std::string Name(int category) const;
    bool IsNamed(int category) const;
    void Set(int category, std::string_view name);
};

// A name as it may be kept: control characters and commas become blanks, blanks are trimmed
// and at most 40 bytes are kept.
std::string CleanCategoryName(std::string_view name);

// The names of the file's text; lines that are not "digit,name" are passed over.
CategoryNames ParseCategoryNames(std::string_view text);
std::string CategoryNamesText(const CategoryNames& names);

// The names of `folder`'s categories.csv; none when it is missing, unreadable or too large.
CategoryNames ReadCategoryNames(const std::string& folder);
// Replaces `folder`'s categories.csv; false with the reason.
bool WriteCategoryNames(const std::string& folder, const CategoryNames& names,
                        std::string& error);
