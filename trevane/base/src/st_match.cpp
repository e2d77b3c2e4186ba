// Wildcard matching: "*" any run (longest first), "+" the next element repeated, "?" one
// character, "[..]" a set without ranges ("[~..]" negated, "\" escaping), "\" a literal.
#include <cctype>
#include <string>

#include "trevane/st.h"

namespace {

// One pattern element: a character, "?", an escaped character or a set.
struct Element {
    const char* begin; // first character of the element in the pattern
    const char* end;   // just after the element
};

Element elementAt(const char* p)
{
    if (*p == '[') {
        const char* q = p + 1;
        while (*q != '\0' && *q != ']') {
            if (*q == '\\' && q[1] != '\0')
                ++q;
            ++q;
        }
        return {p, *q == ']' ? q + 1 : q};
    }
    if (*p == '\\' && p[1] != '\0')
        return {p, p + 2};
    return {p, p + 1};
}

// Whether the text character c (never the terminator) matches the element on its own.
bool elementMatches(const Element& e, char c)
{
    const char* p = e.begin;
    if (*p == '?')
        return true;
    if (*p == '\\' && e.end - p == 2)
        return p[1] == c;
    if (*p != '[')
        return *p == c;
    ++p;
    const bool negated = *p == '~';
    if (negated)
        ++p;
    bool inSet = false;
    for (; p < e.end && *p != ']'; ++p) {
        if (*p == '\\' && p + 1 < e.end)
            ++p;
        if (*p == c)
            inSet = true;
    }
    return inSet != negated;
}

bool match(const char* p, const char* t)
{
    while (true) {
        if (*p == '\0')
            return *t == '\0';
        if (*p == '*') {
            const char* end = t + std::char_traits<char>::length(t);
            for (const char* pos = end;; --pos) {
                if (match(p + 1, pos))
                    return true;
                if (pos == t)
                    return false;
            }
        }
        if (*p == '+' && p[1] != '\0') {
            const Element e = elementAt(p + 1);
            const char* end = t + std::char_traits<char>::length(t);
            for (const char* pos = end;; --pos) {
                if (match(e.end, pos)) {
                    for (const char* q = t; q < pos; ++q) {
                        if (!elementMatches(e, *q))
                            return false;
                    }
                    return true;
                }
                if (pos == t)
                    return false;
            }
        }
        if (*t == '\0')
            return false;
        const Element e = elementAt(p);
        if (!elementMatches(e, *t))
            return false;
        p = e.end;
        ++t;
    }
}

std::string upperCopy(const char* text)
{
    std::string copy(text);
    for (char& c : copy)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return copy;
}

} // namespace

extern "C" {

int ST_Match(const char* pattern, const char* text) noexcept
{
    return match(pattern, text) ? 1 : 0;
}

int ST_MatchCI(const char* pattern, const char* text) noexcept
{
    const std::string p = upperCopy(pattern);
    const std::string t = upperCopy(text);
    return match(p.c_str(), t.c_str()) ? 1 : 0;
}

} // extern "C"
