#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The editable list of offer words and signs (resources/text-tokens.txt).
class CTextTokens {
  public:
    CTextTokens() = default;
    explicit CTextTokens(std::vector<std::string> tokens);

    // One token a line, '#' starts a comment line; nothing when the file cannot be read.
    static std::optional<CTextTokens> Load(const std::filesystem::path& file);

    // A token of ASCII letters and digits matches a word that, case ignored and stripped of the
    // punctuation around it, equals it; any other token ("$", ".com") matches a word that
    // contains it.
    bool Matches(std::string_view word) const;
    std::size_t Size() const { return m_words.size() + m_fragments.size(); }

  private:
    std::vector<std::string> m_words;      // lower case
    std::vector<std::string> m_fragments;  // lower case
};

// The shipped token file: beside the install tree of the running program
// (PREFIX/share/zorvane/), else in the build tree it was built in; empty when neither exists.
std::filesystem::path FindTextTokenFile();

inline constexpr const char* kTextTokenFileName = "text-tokens.txt";
