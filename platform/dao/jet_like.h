// Jet's LIKE: "*" any run of characters, "?" one character, "#" one digit, "[a-c]" one character of
// a set, "[!a-c]" one character outside it; everything else, "%" and "_" included, stands for itself.
// Letters compare without case, for Latin, Greek and Cyrillic letters beyond ASCII too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::dao {

// A compiled pattern. Compiling once and matching many values is the point: the database's like
// function keeps one per statement.
class JetLikePattern {
public:
    // Throws vantor::dao::CDaoException (syntax error) for an unclosed "[" or a descending range.
    // With an escape character, the character after it stands for itself.
    explicit JetLikePattern(std::string_view pattern, std::optional<char32_t> escape = std::nullopt);

    bool matches(std::string_view text) const;

    // An index range that holds every text the pattern matches, for a column compared with
    // NOCASE: `low` is the pattern's leading run of literal characters (folded), `high` the first
    // text after all that begin with them. The run stops at the first wildcard and at characters
    // whose matches NOCASE cannot bound: any beyond ASCII, "i" (which matches U+0130 too) and NUL.
    // When the run is the whole pattern (no wildcard at all, the empty pattern included) the
    // pattern matches only texts equal to `low` under NOCASE: `exact` is set and `high` is `low`
    // followed by NUL, the first text after `low` itself.
    // nullopt when no range may be assumed (no literal beginning).
    struct NocaseRange {
        std::string low;
        std::string high;
        bool exact = false;
    };
    std::optional<NocaseRange> nocaseRange() const;

private:
    enum class Kind : std::uint8_t { Literal, AnyOne, Digit, AnyRun, Set };
    struct Token {
        Kind kind;
        bool negated = false;
        char32_t ch = 0;            // Literal: the folded character
        std::uint32_t setBegin = 0; // Set: ranges [setBegin, setEnd) in m_ranges
        std::uint32_t setEnd = 0;
    };
    struct Range {
        char32_t low, high;
    };

    bool matchOne(const Token& token, char32_t c) const;
    std::optional<char32_t> literalOf(const Token& token) const;
    bool containsNeedle(std::string_view text) const;
    template <typename Char>
    bool matchSequence(const Char* cs, std::size_t n) const;

    std::vector<Token> m_tokens;
    std::vector<Range> m_ranges;
    // "*text*" with ASCII literals only (a description search): the folded text, searched for
    // byte by byte instead of through the general matcher. Empty for any other pattern.
    std::string m_needle;
    bool m_needleHasI = false;
};

// Case folding used by the like function and LCase/UCase: simple one-to-one mappings.
char32_t foldCase(char32_t c);
char32_t upperCase(char32_t c);

// UTF-8 decoding that never fails: a byte that does not start a valid sequence is taken as the
// Windows-1252/Latin-1 character of that value.
void decodeUtf8Lenient(std::string_view text, std::vector<char32_t>& out);

// User text as a Jet LIKE pattern that matches only that text: "*", "?", "#" and "[" become "[*]",
// "[?]", "[#]" and "[[]". Add wildcards around the result in code.
std::string escapeJetLike(std::string_view text);

} // namespace vantor::dao
