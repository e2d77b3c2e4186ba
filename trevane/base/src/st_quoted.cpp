// Quoted strings: texts written with C-like escapes between double quotes and read back.
#include <cstdio>

#include "trevane/c.h"
#include "trevane/st.h"

namespace {

bool isOctal(int c)
{
    return c >= '0' && c <= '7';
}

} // namespace

extern "C" {

// Other control characters and bytes from 128 are written as "\0" and always three octal digits
// of the unsigned byte: the reader takes up to four digits, so a shorter escape would swallow a
// digit that follows it in the text.
void ST_PutString(FILE* stream, const char* text) noexcept
{
    std::fputc('"', stream);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        switch (*p) {
        case '\b': std::fputs("\\b", stream); break;
        case '\t': std::fputs("\\t", stream); break;
        case '\n': std::fputs("\\n\n", stream); break;
        case '\f': std::fputs("\\f", stream); break;
        case '\r': std::fputs("\\r\n", stream); break;
        case '"': std::fputs("\\\"", stream); break;
        case '\\': std::fputs("\\\\", stream); break;
        default:
            if (*p < 16 || *p >= 128)
                std::fprintf(stream, "\\0%03o", static_cast<unsigned>(*p));
            else
                std::fputc(*p, stream);
        }
    }
    std::fputc('"', stream);
}

int ST_GetString(FILE* stream, char* buffer, int size) noexcept
{
    if (size >= 1)
        buffer[0] = '\0';
    int c = std::fgetc(stream);
    while (c != EOF && !C_NotWhite(c))
        c = std::fgetc(stream);
    if (c != '"') {
        if (c != EOF)
            std::ungetc(c, stream);
        return 0;
    }
    int stored = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '"') {
        if (c == '\n')
            continue;
        if (c == '\r') {
            // A line break written on Windows: the CR of a CR LF pair goes with the LF.
            const int next = std::fgetc(stream);
            if (next == '\n')
                continue;
            if (next != EOF)
                std::ungetc(next, stream);
        } else if (c == '\\') {
            c = std::fgetc(stream);
            if (c == EOF)
                break;
            switch (c) {
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case '0':
            case '1':
            case '2':
            case '3': {
                int code = c - '0';
                for (int i = 0; i < 3; ++i) {
                    const int d = std::fgetc(stream);
                    if (!isOctal(d)) {
                        if (d != EOF)
                            std::ungetc(d, stream);
                        break;
                    }
                    code = code * 8 + (d - '0');
                }
                c = code & 0xFF;
                break;
            }
            default: break; // the character itself, '"' and '\' among them
            }
        }
        if (stored + 1 >= size) {
            if (size >= 1)
                buffer[stored] = '\0';
            return 0;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    if (size >= 1)
        buffer[stored] = '\0';
    return 1;
}

} // extern "C"
