// Jet LIKE patterns: compilation to tokens and a backtracking-free matcher.
#include "dao/jet_like.h"

#include "dao/dao_exception.h"

#include "base/text.h"

namespace vantor::dao {

namespace {

// True for empty text. Any byte of 0x80 or above sends matches() to the decoding path, whether it
// starts valid UTF-8 or is a lone Latin-1 byte.
bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Latin Extended-A: the pairs where the capital is the even (or odd) code point of the pair.
char32_t foldLatinExtendedA(char32_t c)
{
    // Two folds leave the block. U+0130 goes to ASCII "i" and U+0178 to U+00FF.
    // upperLatinExtendedA reverses only the second, so upper-casing a folded U+0130 gives "I".
    if (c == 0x130)
        return U'i';
    if (c == 0x178)
        return 0xFF;
    // Example: U+0100 is even and folds to U+0101, and U+0101 stays as it is. In the odd-capital
    // ranges, U+0139 folds to U+013A.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? c + 1 : c;
    return c;
}

// The inverse of the pair rules above. It also receives U+00FF from upperCase, because upperCase's
// range for this block starts at 0xFF.
char32_t upperLatinExtendedA(char32_t c)
{
    if (c == 0xFF)
        return 0x178;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c % 2 == 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 0) ? c - 1 : c;
    return c;
}

} // namespace

// The tests run from ASCII upward. Each range folds by a fixed offset or by pairing, and anything
// unlisted folds to itself. The like function and LCase rely on the result being a single code
// point.
char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    // Latin-1 capitals sit 32 below their small letters. U+00D7, the multiplication sign, has no
    // case and is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x100 && c <= 0x17F)
        return foldLatinExtendedA(c);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 32;
    if (c == 0x3C2)
        return 0x3C3; // final sigma folds to sigma
    if (c == 0x386)
        return 0x3AC;
    // Greek capitals with tonos have irregular offsets. For example, U+0388 + 37 = U+03AD, and
    // U+038E + 63 = U+03CD.
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 63;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // These Cyrillic capitals sit 80 below their small letters: U+0400 + 80 = U+0450.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 0) ? c + 1 : c;
    if (c >= 0x4C1 && c <= 0x4CE)
        return (c % 2 == 1) ? c + 1 : c;
    if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F))
        return (c % 2 == 0) ? c + 1 : c;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 32;
    return c;
}

// Mirrors foldCase range by range. Final sigma U+03C2 upper-cases to capital sigma U+03A3, the
// same capital as plain sigma.
char32_t upperCase(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c >= 0xFF && c <= 0x17F)
        return upperLatinExtendedA(c);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 32;
    if (c == 0x3C2)
        return 0x3A3;
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 37;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 63;
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 1) ? c - 1 : c;
    if (c >= 0x4C1 && c <= 0x4CE)
        return (c % 2 == 0) ? c - 1 : c;
    if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F))
        return (c % 2 == 1) ? c - 1 : c;
    if (c >= 0xFF41 && c <= 0xFF5A)
        return c - 32;
    return c;
}

void decodeUtf8Lenient(std::string_view text, std::vector<char32_t>& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = b;
        // ASCII bytes skip the decoder. For other bytes, the length from decodeUtf8At advances i.
        // A zero length makes the byte value itself the character and moves on by one byte.
        const std::size_t len = b < 0x80 ? 1 : decodeUtf8At(text, i, c);
        if (len == 0) {
            out.push_back(b);
            ++i;
        } else {
            out.push_back(c);
            i += len;
        }
    }
}

// Decodes the pattern leniently, then turns it into tokens. Every token but AnyRun stands for
// exactly one character. Set members are stored unfolded in m_ranges, and each Set token indexes
// them. Any syntax error reports the whole pattern text.
JetLikePattern::JetLikePattern(std::string_view pattern, std::optional<char32_t> escape)
{
    std::vector<char32_t> cs;
    decodeUtf8Lenient(pattern, cs);
    const auto fail = [&](const char* why) {
        throwDaoError(kDaoSyntaxError, "DAO.Recordset", std::string("Invalid pattern string: ") + why,
                      std::string(pattern));
    };
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        // The escape is tested before the wildcards, so an escape of "*" makes "**" a literal
        // star. The escaped character is stored folded, like any other literal.
        if (escape && c == *escape) {
            if (i + 1 == cs.size())
                fail("escape character at the end");
            m_tokens.push_back({Kind::Literal, false, foldCase(cs[++i])});
        } else if (c == U'*') {
            // Runs of "*" collapse to one token, so "a**b" gives a, AnyRun, b. The needle test
            // below depends on this.
            if (m_tokens.empty() || m_tokens.back().kind != Kind::AnyRun)
                m_tokens.push_back({Kind::AnyRun});
        } else if (c == U'?') {
            m_tokens.push_back({Kind::AnyOne});
        } else if (c == U'#') {
            m_tokens.push_back({Kind::Digit});
        } else if (c == U'[') {
            // "!" negates only directly after "[". Because "]" always closes, it can never be a
            // member. "-" forms a range only between two members, so "[a-]" holds "a" and "-".
            std::size_t j = i + 1;
            Token token{Kind::Set};
            if (j < cs.size() && cs[j] == U'!') {
                token.negated = true;
                ++j;
            }
            token.setBegin = static_cast<std::uint32_t>(m_ranges.size());
            const std::size_t first = j;
            bool closed = false;
            for (; j < cs.size(); ++j) {
                // A "]" always closes the set; "[]" is the empty set, which matches no character.
                if (cs[j] == U']') {
                    closed = true;
                    break;
                }
                char32_t low = cs[j], high = cs[j];
                if (j + 2 < cs.size() && cs[j + 1] == U'-' && cs[j + 2] != U']') {
                    high = cs[j + 2];
                    j += 2;
                    // Compares raw code points before any folding. "[z-a]" fails, and so does
                    // "[a-Z]" because "a" (0x61) is above "Z" (0x5A).
                    if (high < low)
                        fail("range in descending order");
                }
                m_ranges.push_back({low, high});
            }
            if (!closed)
                fail("unclosed [");
            token.setEnd = static_cast<std::uint32_t>(m_ranges.size());
            // i is left on the "]", and the loop's ++i steps past it.
            i = j;
            if (j == first && !token.negated)
                continue; // "[]" matches the empty string
            if (j == first) {
                // "[!]" stands for the character "!"
                m_tokens.push_back({Kind::Literal, false, U'!'});
                continue;
            }
            m_tokens.push_back(token);
        } else {
            m_tokens.push_back({Kind::Literal, false, foldCase(c)});
        }
    }
    // The byte-search shortcut applies to "*...*" where every inner token is one ASCII literal.
    // "*ab[c]*" gives the needle "abc". Any other inner token returns early and leaves m_needle
    // empty. The needle is already lower case because literals are stored folded.
    if (m_tokens.size() >= 3 && m_tokens.front().kind == Kind::AnyRun && m_tokens.back().kind == Kind::AnyRun) {
        std::string needle;
        for (std::size_t t = 1; t + 1 < m_tokens.size(); ++t) {
            const auto c = literalOf(m_tokens[t]);
            if (!c || *c >= 0x80)
                return;
            needle.push_back(static_cast<char>(*c));
        }
        // "i" is recorded because U+0130 in the text folds to it, and a byte search cannot see
        // that.
        m_needleHasI = needle.find('i') != std::string::npos;
        m_needle = std::move(needle);
    }
}

// Literal tokens already hold folded characters. A one-character set such as "[[]", produced by
// escapeJetLike, is folded here so both forms compare alike.
std::optional<char32_t> JetLikePattern::literalOf(const Token& token) const
{
    if (token.kind == Kind::Literal)
        return token.ch;
    // "[x]" matches exactly what the literal x matches.
    if (token.kind == Kind::Set && !token.negated && token.setEnd == token.setBegin + 1 &&
        m_ranges[token.setBegin].low == m_ranges[token.setBegin].high)
        return foldCase(m_ranges[token.setBegin].low);
    return std::nullopt;
}

// AnyRun never reaches here, because matchSequence handles it first.
bool JetLikePattern::matchOne(const Token& token, char32_t c) const
{
    switch (token.kind) {
    case Kind::Literal:
        if (c < 0x80)
            return ((c >= U'A' && c <= U'Z') ? c + 32 : c) == token.ch;
        return foldCase(c) == token.ch;
    case Kind::AnyOne: return true;
    case Kind::Digit: return c >= U'0' && c <= U'9';
    case Kind::Set: {
        const char32_t folded = foldCase(c);
        bool in = false;
        for (std::uint32_t k = token.setBegin; k < token.setEnd && !in; ++k) {
            const Range& r = m_ranges[k];
            in = (c >= r.low && c <= r.high) || (folded >= foldCase(r.low) && folded <= foldCase(r.high));
        }
        return in != token.negated;
    }
    case Kind::AnyRun: break;
    }
    return false;
}

// Char is unsigned char for ASCII text and char32_t for decoded text. Example: "a*b" against
// "acb". "a" matches. Then "*" records starP=1 and starI=1. "c" fails against "b", so i resumes at
// 2. Then "b" matches, and p reaches the end.
template <typename Char>
bool JetLikePattern::matchSequence(const Char* cs, std::size_t n) const
{
    // Every token but "*" consumes exactly one character, so remembering the last "*" is enough:
    // on a mismatch the "*" takes one more character and matching resumes after it.
    const std::size_t m = m_tokens.size();
    std::size_t i = 0, p = 0;
    std::size_t starP = SIZE_MAX, starI = 0;
    while (i < n) {
        if (p < m && m_tokens[p].kind == Kind::AnyRun) {
            starP = p++;
            starI = i;
        } else if (p < m && matchOne(m_tokens[p], static_cast<char32_t>(cs[i]))) {
            ++i;
            ++p;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    // Trailing "*" tokens match nothing. An empty pattern therefore matches only empty text.
    while (p < m && m_tokens[p].kind == Kind::AnyRun)
        ++p;
    return p == m;
}

// Whether the text holds the folded ASCII needle, with ASCII letters of either case. Bytes of
// 0x80 and above never equal a needle byte, which is right for every character beyond ASCII
// except U+0130, which folds to "i": matches() keeps text that may hold it away from here.
bool JetLikePattern::containsNeedle(std::string_view text) const
{
    const std::size_t m = m_needle.size();
    // matches() calls this only with a non-empty needle. The size check keeps last = size - m from
    // wrapping around.
    if (text.size() < m)
        return false;
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.data());
    const unsigned char first = needle[0];
    const unsigned char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<unsigned char>(first - 32) : first;
    const std::size_t last = text.size() - m;
    for (std::size_t i = 0; i <= last; ++i) {
        // Candidates are found by the needle's first byte in either case, then the rest is
        // compared folded. Needle "ab" in "xAB" is found at offset 1.
        if (p[i] != first && p[i] != firstUpper)
            continue;
        std::size_t k = 1;
        while (k < m && fold(p[i + k]) == needle[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool JetLikePattern::matches(std::string_view text) const
{
    if (!m_needle.empty()) {
        // A needle containing "i" may take the byte search only when the text is pure ASCII, and
        // so cannot hold U+0130.
        if (!m_needleHasI || isAscii(text))
            return containsNeedle(text);
    }
    // Most catalogue text is ASCII: match its bytes as they are, without decoding.
    if (isAscii(text))
        return matchSequence(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Each thread keeps its own buffer, which keeps its capacity between calls. A pattern can then
    // be matched from several threads without them sharing the buffer.
    thread_local std::vector<char32_t> cs;
    decodeUtf8Lenient(text, cs);
    return matchSequence(cs.data(), cs.size());
}

// Example: "ab*" tokenizes to a, b, AnyRun, which gives low "ab" and high "ac". "Ab" is wholly
// literal, so it gives an exact range with low "ab" and high "ab" plus NUL. "*a" gives nullopt.
// The empty pattern gives an exact range with low empty.
std::optional<JetLikePattern::NocaseRange> JetLikePattern::nocaseRange() const
{
    std::string low;
    std::size_t used = 0;
    for (const Token& token : m_tokens) {
        const auto literal = literalOf(token);
        if (!literal)
            break;
        const char32_t c = *literal;
        // Only U+0130 folds from beyond ASCII into it (to "i"); every other match of an ASCII
        // literal is an ASCII letter of the other case, which NOCASE folds alike.
        if (c == 0 || c >= 0x80 || c == U'i')
            break;
        low.push_back(static_cast<char>(c));
        ++used;
    }
    if (used == m_tokens.size()) {
        std::string high = low;
        high.push_back('\0');
        return NocaseRange{std::move(low), std::move(high), true};
    }
    if (low.empty())
        return std::nullopt;
    // Example: "az*" gives high "a{", which is still above every text that begins with "az".
    std::string high = low;
    // The last character is folded ASCII, so one more stays a single byte; when that byte is an
    // upper-case letter NOCASE reads it as lower case, which only widens the range.
    high.back() = static_cast<char>(high.back() + 1);
    return NocaseRange{std::move(low), std::move(high), false};
}

// Only "*", "?", "#" and "[" are wrapped. "]", "!" and "-" are already literals outside a set.
// Example: "a*b" becomes "a[*]b". Each wrapped character compiles to a one-character set, which
// literalOf treats as a literal, so escaped text still qualifies for the needle search and for
// index ranges.
std::string escapeJetLike(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '*' || c == '?' || c == '#' || c == '[') {
            out.push_back('[');
            out.push_back(c);
            out.push_back(']');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace vantor::dao
