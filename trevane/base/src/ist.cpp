// Growable strings: a terminated buffer on the library's heap, its length and its capacity.
#include "trevane/ist.h"

#include <cstring>

#include "trevane/sh.h"
#include "trevane/sm.h"

struct IST_String {
    char* text;       // always terminated; capacity bytes
    int32_t length;   // characters held
    int32_t capacity; // bytes, a multiple of 256
};

namespace {

constexpr int32_t kStep = 256;

// Makes room for n more characters and the terminator. The capacity at least doubles, so that a
// text collected character by character costs linear time, and stays a multiple of 256.
void reserve(IST_String* s, size_t n)
{
    const size_t needed = static_cast<size_t>(s->length) + n + 1;
    if (needed <= static_cast<size_t>(s->capacity))
        return;
    size_t capacity = static_cast<size_t>(s->capacity) * 2;
    if (capacity < needed)
        capacity = (needed + kStep - 1) / kStep * kStep;
    if (capacity > INT32_MAX)
        capacity = static_cast<size_t>(INT32_MAX) / kStep * kStep;
    if (needed > capacity)
        SM_FatalError("IST: String too long");
    char* text = static_cast<char*>(SH_NameAllocate(capacity, "IST:BUFFER"));
    std::memcpy(text, s->text, static_cast<size_t>(s->length));
    SH_Free(s->text);
    s->text = text;
    s->capacity = static_cast<int32_t>(capacity);
}

} // namespace

extern "C" {

IST_String* IST_NewString(void) noexcept
{
    auto* s = static_cast<IST_String*>(SH_NameAllocate(sizeof(IST_String), "IST:STRING"));
    s->text = static_cast<char*>(SH_NameAllocate(kStep, "IST:BUFFER"));
    s->capacity = kStep;
    return s;
}

void IST_Append(IST_String* string, const char* text) noexcept
{
    const size_t n = std::strlen(text);
    reserve(string, n);
    std::memcpy(string->text + string->length, text, n + 1);
    string->length += static_cast<int32_t>(n);
}

void IST_AppendChar(IST_String* string, int character) noexcept
{
    reserve(string, 1);
    string->text[string->length++] = static_cast<char>(character);
    string->text[string->length] = '\0';
}

int IST_Length(const IST_String* string) noexcept
{
    return string->length;
}

char* IST_GetString(IST_String* string) noexcept
{
    char* copy = static_cast<char*>(SH_NameAllocate(static_cast<size_t>(string->length) + 1, "IST:RESULT"));
    std::memcpy(copy, string->text, static_cast<size_t>(string->length));
    SH_Free(string->text);
    SH_Free(string);
    return copy;
}

} // extern "C"
