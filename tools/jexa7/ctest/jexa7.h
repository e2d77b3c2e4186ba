/* The run-time header that generated C includes, for the tests: the language's types, TRUE and
 * FALSE, and the helpers that operations call where a C operator would give another result. */
#ifndef JEXA7_H
#define JEXA7_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t INT;
typedef int16_t SHORT;
typedef char CHAR;
typedef int32_t BOOL;
typedef void VOID;
typedef const CHAR* STRING;
typedef int32_t QUANTITY;
typedef int32_t VOLTAGE;
typedef int32_t CURRENT;
typedef int32_t RESISTANCE;
typedef int32_t TIME;
typedef int32_t CLOCK_TIME;
typedef int32_t FREQUENCY;
#define TRUE 1
#define FALSE 0
#ifndef min
#define min(a, b) ((a) < (b) ? (a) : (b))
#endif
#ifndef max
#define max(a, b) ((a) > (b) ? (a) : (b))
#endif

/* Scaled product and quotient: the exact product or dividend, then the scale applied, truncated
 * towards zero. */
static inline INT J7_SMUL(INT a, INT b, INT scale)
{
    return (INT)(((int64_t)a * b) / scale);
}
static inline INT J7_SDIV(INT a, INT b, INT scale)
{
    return (INT)(((int64_t)a * scale) / b);
}
/* Shifts of the 32-bit pattern by the count's low five bits; right shifts keep the sign. */
static inline INT J7_SHL(INT a, INT n)
{
    return (INT)((uint32_t)a << (n & 31));
}
static inline INT J7_SHR(INT a, INT n)
{
    return a < 0 ? ~(INT)(~(uint32_t)a >> (n & 31)) : (INT)((uint32_t)a >> (n & 31));
}
static inline INT J7_STRCMP(const CHAR* a, const CHAR* b)
{
    return strcmp(a, b);
}

#endif
