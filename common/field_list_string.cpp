/*
 * Splits a source text into fields at each separator outside double quotes, and cleans a single
 * field in place by up to four selectable steps. Every constructor sets m_source as UTF-8 text and
 * then runs InitVars, so m_fields is filled once at construction and is not recomputed later.
 */
#include "common/field_list_string.h"

#include "base/text.h"

#include <cwchar>

namespace {

// The six ASCII white-space characters, tested directly so the result does not depend on the
// locale or on the sign of a plain char.
bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Each wchar_t is taken as one code point. Values above U+10FFFF and surrogate values become
// U+FFFD, so with a 16-bit wchar_t a surrogate pair turns into two U+FFFD. A null pointer gives an
// empty string.
std::string wideToUtf8(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text) {
        auto cp = static_cast<char32_t>(*text);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        vantor::appendUtf8(out, cp);
    }
    return out;
}

} // namespace

CFieldListString::CFieldListString(char separator)
{
    InitVars(separator);
}

CFieldListString::CFieldListString(std::string_view text, char separator) : m_source(text)
{
    InitVars(separator);
}

// A null pointer is read as empty text, which gives no fields.
CFieldListString::CFieldListString(const char* text, char separator)
    : CFieldListString(std::string_view(text ? text : ""), separator)
{}

CFieldListString::CFieldListString(const unsigned char* text, char separator)
    : CFieldListString(reinterpret_cast<const char*>(text), separator)
{}

CFieldListString::CFieldListString(const wchar_t* text, char separator) : m_source(wideToUtf8(text))
{
    InitVars(separator);
}

// A quote flips the quoted state wherever it stands, so an unbalanced quote protects every later
// separator: "a;\"b;c" gives "a" and "\"b;c". Each separator outside quotes closes a field, even
// an empty one ("a;;b" gives three fields).
void CFieldListString::InitVars(char separator)
{
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < m_source.size(); ++i) {
        const char c = m_source[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == separator) {
            m_fields.push_back(m_source.substr(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last separator is added only when it is non-empty, so "a;" gives one
    // field while ";a" gives an empty first field. An empty source gives none.
    if (start < m_source.size())
        m_fields.push_back(m_source.substr(start));
}

// The steps always run in the fixed order of the flags. The result becomes 1 as soon as any step
// removes a character.
int CFieldListString::CleanString(std::string* field, int flags, char character)
{
    if (!field || field->empty())
        return 0;
    std::string& s = *field;
    int changed = 0;

    if (flags & TrimLeading) {
        std::size_t first = 0;
        while (first < s.size() && isWhite(s[first]))
            ++first;
        if (first > 0) {
            s.erase(0, first);
            changed = 1;
        }
    }
    if (flags & TrimTrailing) {
        std::size_t end = s.size();
        while (end > 0 && isWhite(s[end - 1]))
            --end;
        if (end < s.size()) {
            s.erase(end);
            changed = 1;
        }
    }
    // Leading white space is skipped to find the opening quote but is not removed here, so " \"x\"
    // " becomes " x " unless the trim flags, which run earlier, also apply.
    if (flags & StripQuotes) {
        std::size_t first = 0;
        while (first < s.size() && isWhite(s[first]))
            ++first;
        // Only a field that opens with a quote loses its closing quote too.
        if (first < s.size() && s[first] == '"') {
            s.erase(first, 1);
            changed = 1;
            std::size_t last = s.size();
            while (last > 0 && isWhite(s[last - 1]))
                --last;
            // The closing quote goes only when it is the last non-white character. A field that is
            // a single quote loses it above and has nothing left to match here.
            if (last > 0 && s[last - 1] == '"')
                s.erase(last - 1, 1);
        }
    }
    if (flags & RemoveCharacter) {
        const std::size_t before = s.size();
        // This removes every occurrence of the character, not just the first or last.
        std::erase(s, character);
        if (s.size() != before)
            changed = 1;
    }
    return changed;
}
