// Bounded copies, case conversion and case-insensitive comparison of texts.
#include "trevane/st.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "trevane/c.h"
#include "trevane/sh.h"

namespace {

unsigned char upper(char c)
{
    // The char is cast to unsigned char first, since std::toupper is undefined for negative values
    // other than EOF.
    return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
}

// Copies src after the first `used` characters of dest, within size; dest stays terminated.
void appendBounded(char* dest, size_t used, size_t size, const char* src)
{
    size_t i = used;
    // The text never exceeds size-1 characters. With size 5, used 2 and src "abcd", "ab" goes to 2
    // and 3 and the terminator to 4.
    for (; i + 1 < size && *src != '\0'; ++i)
        dest[i] = *src++;
    dest[i] = '\0';
}

char* convertCopy(char* dest, int size, const char* src, int (*convert)(int))
{
    // With no room for even the terminator, dest is left untouched.
    if (size < 1)
        return dest;
    int i = 0;
    for (; i + 1 < size && src[i] != '\0'; ++i)
        dest[i] = static_cast<char>(convert(static_cast<unsigned char>(src[i])));
    dest[i] = '\0';
    return dest;
}

} // namespace

extern "C" {

char* ST_Copy(char* dest, int size, const char* src) noexcept
{
    if (size >= 1)
        appendBounded(dest, 0, static_cast<size_t>(size), src);
    return dest;
}

char* ST_Append(char* dest, int size, const char* src) noexcept
{
    if (size < 1)
        return dest;
    // Bounded by size-1, so an unterminated dest counts as full and only a terminator is written
    // at size-1.
    const size_t used = strnlen(dest, static_cast<size_t>(size) - 1);
    appendBounded(dest, used, static_cast<size_t>(size), src);
    return dest;
}

char* ST_Concat(char* dest, int size, ...) noexcept
{
    // Null here, whereas ST_Copy and ST_Append return dest for the same size.
    if (size < 1)
        return nullptr;
    dest[0] = '\0';
    size_t used = 0;
    va_list texts;
    va_start(texts, size);
    // The arguments must end with a null pointer. used advances only by what was actually written.
    while (const char* text = va_arg(texts, const char*)) {
        appendBounded(dest, used, static_cast<size_t>(size), text);
        used += std::strlen(dest + used);
    }
    va_end(texts);
    return dest;
}

char* ST_FindString(const char* text, const char* part) noexcept
{
    // An empty part matches at the end of text rather than at its start.
    if (*part == '\0')
        return const_cast<char*>(text + std::strlen(text));
    return const_cast<char*>(std::strstr(text, part));
}

char* ST_Lower(char* dest, int size, const char* src) noexcept
{
    return convertCopy(dest, size, src, std::tolower);
}
char* ST_Upper(char* dest, int size, const char* src) noexcept
{
    return convertCopy(dest, size, src, std::toupper);
}

char* ST_Allocate(const char* text) noexcept
{
    const size_t length = std::strlen(text);
    // No terminator is written: SH blocks come zero-filled. The copy is released with ST_Free.
    char* copy = static_cast<char*>(SH_NameAllocate(length + 1, "ST:ST_ALLOCATE"));
    std::memcpy(copy, text, length);
    return copy;
}

void ST_Free(void* text) noexcept
{
    SH_Free(text);
}

int ST_StartsCI(const char* text, const char* prefix) noexcept
{
    for (; *prefix != '\0'; ++prefix, ++text) {
        // A text shorter than the prefix fails; an empty prefix always gives 1.
        if (*text == '\0' || upper(*text) != upper(*prefix))
            return 0;
    }
    return 1;
}

int ST_CompareCI(const char* a, const char* b) noexcept
{
    for (;; ++a, ++b) {
        const unsigned char ca = upper(*a);
        const unsigned char cb = upper(*b);
        // Ordered by unsigned uppercase codes, so "a" against "B" gives -1.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == '\0')
            return 0;
    }
}

int ST_ListSearchCI(const char* text, const char* const* list) noexcept
{
    // list ends with a null pointer. The index of the first case-insensitive match is returned.
    if (list == nullptr)
        return -1;
    for (int i = 0; list[i] != nullptr; ++i) {
        if (ST_CompareCI(text, list[i]) == 0)
            return i;
    }
    return -1;
}

void ST_Initialise(void) noexcept
{
    C_Initialise();
}

} // extern "C"
