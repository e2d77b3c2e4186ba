// The Jet SQL translator: one left-to-right pass over the text that copies SQLite-compatible parts
// and rewrites the Jet-only ones (see jet_sql.h for the list).
#include "dao/jet_sql.h"

#include "base/text.h"
#include "dao/dao_exception.h"
#include "dao/date_time.h"
#include "dao/recordset_internal.h"

#include <cctype>
#include <cstdio>

namespace vantor::dao {

namespace {

// Any byte at or above 0x80 counts as a letter, so every byte of a UTF-8 encoded name stays inside
// one word instead of being copied as punctuation.
bool isIdentStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool isIdentChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// Only these six ASCII blanks count, whatever the C locale. The same test skips input blanks and
// trims trailing output blanks, so both agree on what a blank is.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Parses the inside of a #...# literal: "m/d/yyyy", "yyyy-mm-dd", either with "h:mm[:ss] [AM|PM]",
// or a time alone (which Jet dates to 30 December 1899).
std::optional<std::string> parseJetDate(std::string_view text)
{
    // The date fields start at the base date named above and the time fields at zero. A literal
    // holding only a time therefore keeps that date, and a literal holding only a date gets
    // midnight.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    std::string body(text);
    while (!body.empty() && isSpace(body.back()))
        body.pop_back();
    std::size_t start = 0;
    while (start < body.size() && isSpace(body[start]))
        ++start;
    body = body.substr(start);
    std::string datePart, timePart;
    // A colon before the first blank, or a colon with no blank at all, makes the whole body a
    // time. Otherwise the text up to the first blank is the date and the rest is the time. So
    // "3:30 PM" is all time, while a date followed by " 3:30 PM" splits at the first blank.
    const auto space = body.find(' ');
    if (body.find(':') != std::string::npos && (space == std::string::npos || body.find(':') < space)) {
        timePart = body;
    } else {
        datePart = body.substr(0, space);
        if (space != std::string::npos)
            timePart = body.substr(space + 1);
    }
    if (!datePart.empty()) {
        int a = 0, b = 0, c = 0;
        char s1 = 0, s2 = 0;
        int consumed = 0;
        // %n stores how many characters were read and does not count toward the result of 5.
        // Comparing it with the length rejects trailing text. The two separators must be the same,
        // so a mix of '/' and '-' fails.
        if (std::sscanf(datePart.c_str(), "%d%c%d%c%d%n", &a, &s1, &b, &s2, &c, &consumed) != 5 ||
            static_cast<std::size_t>(consumed) != datePart.size() || s1 != s2)
            return std::nullopt;
        if (s1 == '/') {
            mo = a, d = b, y = c;
            // The year's width is the count of characters after the last '/'. One or two digits
            // get a century: 05 becomes 2005 and 45 becomes 1945, because below 30 means the
            // 2000s. A four-digit year is kept as written.
            const auto yearDigits = datePart.size() - datePart.rfind('/') - 1;
            if (yearDigits <= 2)
                y += (y < 30) ? 2000 : 1900;
        } else if (s1 == '-' && datePart.find('-') == 4) {
            y = a, mo = b, d = c;
        } else {
            return std::nullopt;
        }
    }
    if (!timePart.empty()) {
        std::string t = timePart;
        bool pm = false, am = false;
        // AM and PM are matched case-insensitively on an uppercased copy. The suffix, and any
        // blanks before it, are then cut from the original text.
        const std::string upper = toUpperAscii(t);
        if (upper.size() >= 2 && (upper.ends_with("AM") || upper.ends_with("PM"))) {
            pm = upper.ends_with("PM");
            am = !pm;
            t = t.substr(0, t.size() - 2);
            while (!t.empty() && isSpace(t.back()))
                t.pop_back();
        }
        // Hours and minutes are required. Seconds are accepted only as one more ":n" that reaches
        // exactly the end. So "3:30" and "3:30:15" pass, while "3:30x" and "3:30:15x" fail.
        int consumed = 0;
        if (std::sscanf(t.c_str(), "%d:%d%n", &h, &mi, &consumed) != 2)
            return std::nullopt;
        if (static_cast<std::size_t>(consumed) != t.size()) {
            int more = 0;
            if (std::sscanf(t.c_str() + consumed, ":%d%n", &s, &more) != 1 ||
                static_cast<std::size_t>(consumed + more) != t.size())
                return std::nullopt;
        }
        // With a suffix the hour must be 1 to 12. 12 AM maps to 0, 12 PM stays 12, and 3 PM gives
        // 3 % 12 + 12 = 15. Without a suffix the hour goes on unchanged.
        if (am || pm) {
            if (h < 1 || h > 12)
                return std::nullopt;
            h = (h % 12) + (pm ? 12 : 0);
        }
    }
    // Range checks of all six fields are left to COleDateTime. Any value whose status is not valid
    // rejects the literal, and an accepted value is emitted in that type's own text form.
    const COleDateTime value(y, mo, d, h, mi, s);
    if (value.GetStatus() != COleDateTime::valid)
        return std::nullopt;
    return value.toText();
}

// Used once per translation. m_in is only a view, so the input text must outlive run(), and run()
// moves the result out.
class Translator {
public:
    Translator(std::string_view jet, JetTextKind kind, int firstPlaceholder)
        : m_in(jet), m_kind(kind), m_firstPlaceholder(firstPlaceholder)
    {}

    JetTranslation run()
    {
        // PARAMETERS is looked for only at the start of a whole statement. It is parsed before the
        // numbering starts because a firstPlaceholder of 0 depends on the declared count. Example:
        // two declared parameters and firstPlaceholder 0 make the first "?" become "?3".
        if (m_kind == JetTextKind::Statement)
            parseParametersClause();
        m_nextPlaceholder =
            m_firstPlaceholder > 0 ? m_firstPlaceholder : static_cast<int>(m_result.parameters.size()) + 1;
        // Overwritten with the real starting number, so that the subtraction at the end gives the
        // count of "?" seen.
        m_firstPlaceholder = m_nextPlaceholder;
        // Leading blanks are dropped here and trailing ones at the end; blanks between tokens are
        // copied one by one.
        skipSpaces();
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (isSpace(c)) {
                m_out.push_back(c);
                ++m_pos;
            } else if (c == '\'') {
                copySingleQuoted();
            } else if (c == '"') {
                convertDoubleQuoted();
            } else if (c == '[') {
                bracketed();
            } else if (c == '`') {
                backticked();
            } else if (c == '#') {
                dateLiteral();
            } else if (c == '?') {
                // Each "?" takes the next number in order of appearance, so the caller's values
                // must come in the same order.
                m_out += "?" + std::to_string(m_nextPlaceholder++);
                m_lastToken = "?";
                ++m_pos;
            } else if (c == ';') {
                statementEnd();
            } else if (c == '&') {
                m_out += "||";
                m_lastToken = "&";
                ++m_pos;
            } else if ((c == '-' && peek(1) == '-') || (c == '/' && peek(1) == '*')) {
                // These openers start SQLite comments, which Jet does not have. They are rejected
                // rather than copied because copying them would hide the rest of the text from
                // SQLite.
                fail(kDaoSyntaxError, "comment marker \"" + std::string(m_in.substr(m_pos, 2)) + "\" is not Jet SQL");
            } else if (c == ':' || c == '@' || c == '$') {
                fail(kDaoSyntaxError, std::string("unexpected character '") + c + "'");
            } else if (isIdentStart(c)) {
                word();
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                number();
            } else {
                m_out.push_back(c);
                m_lastToken = std::string(1, c);
                ++m_pos;
            }
        }
        // Also removes the blanks that stood before a removed ';', because statementEnd() skips to
        // the end without touching the output.
        while (!m_out.empty() && isSpace(m_out.back()))
            m_out.pop_back();
        m_result.sql = std::move(m_out);
        m_result.placeholders = m_nextPlaceholder - m_firstPlaceholder;
        return std::move(m_result);
    }

private:
    // Every error carries the DAO error number, its standard text with the detail in parentheses,
    // and the whole input as context. It never returns, so callers need no code after it.
    [[noreturn]] void fail(long number, const std::string& what)
    {
        throwDaoError(number, detail::kDatabaseSource, daoErrorText(number) + " (" + what + ")", std::string(m_in));
    }

    // Gives '\0' past the end, which passes none of the tests its callers make, so lookahead needs
    // no separate bounds check.
    char peek(std::size_t ahead) const { return m_pos + ahead < m_in.size() ? m_in[m_pos + ahead] : '\0'; }

    void skipSpaces()
    {
        while (m_pos < m_in.size() && isSpace(m_in[m_pos]))
            ++m_pos;
    }

    // Returns an empty string when the current character cannot be part of a name. Callers test
    // isIdentStart first.
    std::string readWord()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_in.size() && isIdentChar(m_in[m_pos]))
            ++m_pos;
        return std::string(m_in.substr(start, m_pos - start));
    }

    // PARAMETERS name type [, name type]... ;
    void parseParametersClause()
    {
        skipSpaces();
        const std::size_t start = m_pos;
        // The whole first word is read, so a word that merely begins with PARAMETERS is not taken.
        // When the word does not match, the position rewinds and the statement is translated from
        // its start.
        if (!isIdentStart(peek(0)) || !iequalsAscii(readWord(), "PARAMETERS")) {
            m_pos = start;
            return;
        }
        for (;;) {
            skipSpaces();
            std::string name;
            // A bracketed name runs to the first ']' and is kept verbatim, blanks included. A
            // plain name is one identifier.
            if (peek(0) == '[') {
                const auto close = m_in.find(']', m_pos);
                if (close == std::string_view::npos)
                    fail(kDaoSyntaxError, "unbalanced [ in PARAMETERS clause");
                name = std::string(m_in.substr(m_pos + 1, close - m_pos - 1));
                m_pos = close + 1;
            } else if (isIdentStart(peek(0))) {
                name = readWord();
            } else {
                fail(kDaoSyntaxError, "parameter name expected in PARAMETERS clause");
            }
            if (name.empty())
                fail(kDaoSyntaxError, "empty parameter name in PARAMETERS clause");
            // Duplicates are found without regard to case, matching the case-insensitive lookup in
            // bracketed(), which could otherwise reach only the first of two such names.
            for (const auto& p : m_result.parameters)
                if (iequalsAscii(p.name, name))
                    fail(kDaoSyntaxError, "parameter '" + name + "' declared twice");
            skipSpaces();
            // The type word is optional here. When it is missing, an empty name goes to the
            // lookup, which decides whether it is accepted.
            const std::string typeName = isIdentStart(peek(0)) ? readWord() : std::string();
            const auto type = jetTypeFromName(typeName);
            if (!type)
                fail(kDaoSyntaxError, "unknown type '" + typeName + "' of parameter '" + name + "'");
            skipSpaces();
            // A size such as "(255)" is skipped up to the first ')'. Its contents are not checked.
            if (peek(0) == '(') { // Text (255)
                const auto close = m_in.find(')', m_pos);
                if (close == std::string_view::npos)
                    fail(kDaoSyntaxError, "unbalanced ( in PARAMETERS clause");
                m_pos = close + 1;
                skipSpaces();
            }
            // The position in this vector is the parameter's number less one, because bracketed()
            // emits "?<k+1>" for entry k. Declaration order therefore fixes the numbers.
            m_result.parameters.push_back({name, *type});
            if (peek(0) == ',') {
                ++m_pos;
                continue;
            }
            if (peek(0) == ';') {
                ++m_pos;
                return;
            }
            fail(kDaoSyntaxError, "PARAMETERS clause must end with ';'");
        }
    }

    // A doubled '' inside the literal is an escaped quote and does not end it. The literal is
    // copied verbatim, quotes included, because SQLite quotes text the same way; 'it''s' passes
    // through unchanged.
    void copySingleQuoted()
    {
        std::size_t i = m_pos + 1;
        for (;;) {
            if (i >= m_in.size())
                fail(kDaoSyntaxError, "unbalanced ' quote");
            if (m_in[i] == '\'') {
                if (i + 1 < m_in.size() && m_in[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        m_out.append(m_in.substr(m_pos, i + 1 - m_pos));
        m_pos = i + 1;
        m_lastToken = "'";
    }

    // Rebuilds the literal in single quotes: a doubled "" becomes one ", and each ' is doubled.
    // Example: "say ""hi"" it's" becomes 'say "hi" it''s'.
    void convertDoubleQuoted()
    {
        std::string literal = "'";
        std::size_t i = m_pos + 1;
        for (;;) {
            if (i >= m_in.size())
                fail(kDaoSyntaxError, "unbalanced \" quote");
            const char c = m_in[i];
            if (c == '"') {
                if (i + 1 < m_in.size() && m_in[i + 1] == '"') {
                    literal.push_back('"');
                    i += 2;
                    continue;
                }
                break;
            }
            if (c == '\'')
                literal.push_back('\'');
            literal.push_back(c);
            ++i;
        }
        literal.push_back('\'');
        m_out += literal;
        m_pos = i + 1;
        m_lastToken = "'";
    }

    // The name ends at the first ']', so brackets cannot nest or hold ']'. A declared parameter
    // becomes "?<k+1>" whatever firstPlaceholder is, so one used twice binds once. Any other name
    // is copied with its brackets as an identifier.
    void bracketed()
    {
        const auto close = m_in.find(']', m_pos);
        if (close == std::string_view::npos)
            fail(kDaoSyntaxError, "unbalanced [ bracket");
        const std::string_view inner = m_in.substr(m_pos + 1, close - m_pos - 1);
        for (std::size_t k = 0; k < m_result.parameters.size(); ++k) {
            if (iequalsAscii(m_result.parameters[k].name, inner)) {
                m_out += "?" + std::to_string(k + 1);
                m_pos = close + 1;
                m_lastToken = "?";
                return;
            }
        }
        m_out.append(m_in.substr(m_pos, close + 1 - m_pos));
        m_pos = close + 1;
        m_lastToken = "[";
    }

    // Backtick-quoted names are copied unchanged up to the next backtick.
    void backticked()
    {
        const auto close = m_in.find('`', m_pos + 1);
        if (close == std::string_view::npos)
            fail(kDaoSyntaxError, "unbalanced ` quote");
        m_out.append(m_in.substr(m_pos, close + 1 - m_pos));
        m_pos = close + 1;
        m_lastToken = "`";
    }

    // The literal ends at the next '#'. The text between the marks is parsed by parseJetDate and
    // emitted as a single-quoted string.
    void dateLiteral()
    {
        const auto close = m_in.find('#', m_pos + 1);
        if (close == std::string_view::npos)
            fail(kDaoSyntaxError, "unbalanced # in date literal");
        const auto text = m_in.substr(m_pos + 1, close - m_pos - 1);
        const auto value = parseJetDate(text);
        if (!value)
            fail(kDaoSyntaxError, "invalid date #" + std::string(text) + "#");
        m_out += "'" + *value + "'";
        m_pos = close + 1;
        m_lastToken = "'";
    }

    // A Fragment may hold no ';' at all. A Statement may end with one ';' followed only by blanks.
    // The ';' itself is never copied.
    void statementEnd()
    {
        std::size_t i = m_pos + 1;
        while (i < m_in.size() && isSpace(m_in[i]))
            ++i;
        if (m_kind == JetTextKind::Fragment || i < m_in.size())
            fail(kDaoTrailingCharacters, "text after ';'");
        m_pos = m_in.size();
    }

    void number()
    {
        // Digits with letters attached ("1e5", "2x") are copied whole.
        const std::size_t start = m_pos;
        // Letters, digits and '.' are taken together, so "1.5", "1e5" and "2x" each stay one
        // token. Marking the token as "0" keeps a following word from being read as qualified.
        while (m_pos < m_in.size() && (isIdentChar(m_in[m_pos]) || m_in[m_pos] == '.'))
            ++m_pos;
        m_out.append(m_in.substr(start, m_pos - start));
        m_lastToken = "0";
    }

    bool followedByParenthesis() const
    {
        // Looks from the position after the word just read, skipping blanks, so "Left (x)" counts
        // while "LEFT JOIN" does not.
        std::size_t i = m_pos;
        while (i < m_in.size() && isSpace(m_in[i]))
            ++i;
        return i < m_in.size() && m_in[i] == '(';
    }

    void word()
    {
        // A word right after '.' names a column or member, and the '.' reaches m_lastToken through
        // run()'s single-character branch. So "t.Mod", "t.True" and "q.Left(" are copied
        // untouched.
        const bool qualified = m_lastToken == ".";
        const std::string w = readWord();
        const std::string upper = toUpperAscii(w);
        if (!qualified) {
            // The blanks after DISTINCTROW are skipped as well, so dropping it leaves no double
            // blank. It still counts as the word before TOP.
            if (upper == "DISTINCTROW") {
                m_lastToken = upper;
                skipSpaces();
                return;
            }
            // TOP is taken only right after SELECT, DISTINCT or DISTINCTROW. At most 9 digits
            // keeps the value below 2^31, so std::stol fits any long. Example: "SELECT TOP 10 *
            // FROM t" gives "SELECT * FROM t" with top = 10.
            if (upper == "TOP" &&
                (m_lastToken == "SELECT" || m_lastToken == "DISTINCT" || m_lastToken == "DISTINCTROW")) {
                skipSpaces();
                const std::size_t start = m_pos;
                while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos])))
                    ++m_pos;
                if (start == m_pos || m_pos - start > 9)
                    fail(kDaoSyntaxError, "TOP needs a whole number");
                m_result.top = std::stol(std::string(m_in.substr(start, m_pos - start)));
                const std::size_t after = m_pos;
                skipSpaces();
                if (isIdentStart(peek(0)) && iequalsAscii(readWord(), "PERCENT"))
                    fail(kDaoSyntaxError, "TOP n PERCENT is not supported");
                // Reading the next word for the PERCENT test moved the position. Rewinding lets
                // that word be translated normally.
                m_pos = after;
                skipSpaces();
                m_lastToken = "TOP";
                return;
            }
            if (upper == "TRUE" || upper == "FALSE") {
                // True becomes -1 rather than 1, so comparisons with stored yes/no values, and the
                // "!= 0" tests elsewhere, see the same number.
                m_out += upper == "TRUE" ? "-1" : "0";
                m_lastToken = "0";
                return;
            }
            if (upper == "MOD") {
                m_out += "%";
                m_lastToken = "%";
                return;
            }
            // Only a call is renamed. LEFT and RIGHT followed by anything else, as in a join, stay
            // keywords.
            if ((upper == "LEFT" || upper == "RIGHT") && followedByParenthesis()) {
                m_out += upper == "LEFT" ? "jet_left" : "jet_right";
                m_lastToken = "f";
                return;
            }
        }
        m_out += w;
        // The uppercased form is kept, so the TOP context test above ignores the case of SELECT
        // and DISTINCT.
        m_lastToken = upper;
    }

    std::string_view m_in;
    JetTextKind m_kind;
    int m_firstPlaceholder;
    int m_nextPlaceholder = 1;
    std::size_t m_pos = 0;
    std::string m_out;
    // The kind of the previous token: an uppercased word, "?", "'", "[", "`", "0" for numbers and
    // booleans, "f" for a renamed function, or the single character itself.
    std::string m_lastToken;
    JetTranslation m_result;
};

} // namespace

// The optional index-range pass runs on the translated SQLite text, after every Jet-only part has
// been rewritten.
JetTranslation translateJetSql(std::string_view jet, JetTextKind kind, int firstPlaceholder,
                               const TextColumnTest& textColumns)
{
    JetTranslation t = Translator(jet, kind, firstPlaceholder).run();
    if (textColumns)
        t.sql = addLikeIndexRanges(t.sql, textColumns);
    return t;
}

// A case-insensitive linear search of a fixed table. Several names lead to each type, "Integer"
// means Long and "Value" means Text; any name not in the table gives no type.
std::optional<JetType> jetTypeFromName(std::string_view name)
{
    struct Entry {
        const char* name;
        JetType type;
    };
    static const Entry entries[] = {
        {"Bit", JetType::Boolean},       {"YesNo", JetType::Boolean},     {"Logical", JetType::Boolean},
        {"Byte", JetType::Byte},         {"Short", JetType::Short},       {"SmallInt", JetType::Short},
        {"Integer2", JetType::Short},    {"Long", JetType::Long},         {"Integer", JetType::Long},
        {"Int", JetType::Long},          {"Counter", JetType::Long},      {"Currency", JetType::Currency},
        {"Money", JetType::Currency},    {"IEEESingle", JetType::Single}, {"Single", JetType::Single},
        {"Real", JetType::Single},       {"IEEEDouble", JetType::Double}, {"Double", JetType::Double},
        {"Float", JetType::Double},      {"Number", JetType::Double},     {"DateTime", JetType::DateTime},
        {"Date", JetType::DateTime},     {"Time", JetType::DateTime},     {"Text", JetType::Text},
        {"Char", JetType::Text},         {"VarChar", JetType::Text},      {"String", JetType::Text},
        {"Memo", JetType::Memo},         {"LongText", JetType::Memo},     {"Binary", JetType::Binary},
        {"LongBinary", JetType::Binary}, {"Guid", JetType::Guid},         {"Value", JetType::Text},
    };
    for (const auto& e : entries)
        if (iequalsAscii(e.name, name))
            return e.type;
    return std::nullopt;
}

// Each name returned here is also in jetTypeFromName's table and leads back to the same type. "?"
// is returned only for a value outside the enumerators.
const char* jetTypeName(JetType type)
{
    switch (type) {
    case JetType::Boolean: return "Bit";
    case JetType::Byte: return "Byte";
    case JetType::Short: return "Short";
    case JetType::Long: return "Long";
    case JetType::Currency: return "Currency";
    case JetType::Single: return "IEEESingle";
    case JetType::Double: return "IEEEDouble";
    case JetType::DateTime: return "DateTime";
    case JetType::Text: return "Text";
    case JetType::Memo: return "Memo";
    case JetType::Binary: return "Binary";
    case JetType::Guid: return "Guid";
    }
    return "?";
}

} // namespace vantor::dao
