#include "filter/YamlDepth.h"

#include <algorithm>

namespace zv {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Where a value may begin, an opening bracket opens a collection; elsewhere it is text.
bool StartsValue(char previous) {
    return previous == ':' || previous == ',' || previous == '[' || previous == '{' ||
           previous == '-' || previous == '\n';
}

class DepthScan {
  public:
    explicit DepthScan(std::string_view text) : m_text(text) {}

    YamlShape Run(std::size_t stopAbove) {
        while (m_at < m_text.size() && m_deepest <= stopAbove && !m_bBareLine) Step();
        EndLine();
        return {m_deepest, m_bBareLine};
    }

  private:
    void Step() {
        const char c = m_text[m_at];
        if (IsLineEnd(c)) {
            EndLine();
            m_dashes = 0;
            m_indent = 0;
            m_bIndenting = true;
            m_last = '\n';
            ++m_at;
            return;
        }
        if (m_bIndenting && IsBlank(c)) {
            ++m_indent;
            ++m_at;
            Note();
            return;
        }
        if (m_bIndenting) StartLine(c);
        m_bIndenting = false;
        if (IsBlank(c)) {
            ++m_at;
            return;
        }
        if ((c == '"' || c == '\'') && StartsValue(m_last)) {
            SkipQuoted(c);
            m_last = 'x';
            return;
        }
        // A type tag ("!!opencv-matrix") stands before a value and leaves it to come.
        if (c == '!' && StartsValue(m_last)) {
            while (m_at < m_text.size() && !IsBlank(m_text[m_at]) && !IsLineEnd(m_text[m_at]))
                ++m_at;
            return;
        }
        if ((c == '[' || c == '{') && StartsValue(m_last)) {
            ++m_flow;
        } else if ((c == ']' || c == '}') && m_flow > 0) {
            --m_flow;
        } else if (c == '-' && m_last != 'x' && NextIsBlank()) {
            ++m_dashes;
        } else if (c == ':') {
            m_bKeyed = true;
        } else if (c != ',') {
            m_last = 'x';
            ++m_at;
            return;
        }
        m_last = c;
        ++m_at;
        Note();
    }

    // A line outside brackets is a key, a sequence item ("- "), the header, the document
    // marker or a collection standing as the value of the key above ("words:" then "[]").
    // A line that starts with dashes otherwise is refused even with a key in it.
    void StartLine(char first) {
        m_bContent = true;
        m_bOutside = m_flow == 0;
        m_bDashes = first == '-' && !NextIsBlank() && !IsDocumentMarker();
        m_bKeyed = first == '%' || first == '[' || first == '{' || first == '-';
    }
    void EndLine() {
        if (m_bContent && m_bOutside && (!m_bKeyed || m_bDashes)) m_bBareLine = true;
        m_bContent = false;
    }

    // "---" alone on its line; other runs of dashes are neither marker nor item.
    bool IsDocumentMarker() const {
        const std::string_view rest = m_text.substr(m_at);
        return rest.substr(0, 3) == "---" && (rest.size() == 3 || IsLineEnd(rest[3]));
    }

    bool NextIsBlank() const {
        return m_at + 1 >= m_text.size() || IsBlank(m_text[m_at + 1]) ||
               IsLineEnd(m_text[m_at + 1]);
    }

    // A quoted string ends at its closing quote, or at the end of its line: what a parser
    // might read after it is scanned all the same. A backslash escapes in double quotes.
    void SkipQuoted(char quote) {
        for (++m_at; m_at < m_text.size() && !IsLineEnd(m_text[m_at]); ++m_at) {
            const char c = m_text[m_at];
            if (quote == '"' && c == '\\' && m_at + 1 < m_text.size() &&
                !IsLineEnd(m_text[m_at + 1])) {
                ++m_at;
            } else if (c == quote) {
                ++m_at;
                return;
            }
        }
    }

    void Note() { m_deepest = std::max(m_deepest, m_flow + m_dashes + m_indent); }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_flow = 0, m_dashes = 0, m_indent = 0, m_deepest = 0;
    bool m_bIndenting = true;
    bool m_bContent = false, m_bOutside = false, m_bKeyed = false, m_bDashes = false;
    bool m_bBareLine = false;
    char m_last = '\n';
};

}  // namespace

YamlShape ScanYamlShape(std::string_view text, std::size_t stopAbove) {
    return DepthScan(text).Run(stopAbove);
}

}  // namespace zv
