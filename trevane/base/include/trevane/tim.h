/* TIM: time values (seconds since 1 January 1970 UTC), calendar fields and the tools' time text. */
#ifndef TREVANE_TIM_H
#define TREVANE_TIM_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Status codes (texts from TIM_Message). */
#define TIM_OK 0
#define TIM_ERR_FORMAT 1
#define TIM_ERR_NOT_IMPLEMENTED 2

/* Local calendar fields, in this order. */
typedef struct TIM_Fields {
    int32_t seconds;
    int32_t minutes;
    int32_t hours;
    int32_t day;      /* of the month, 1-31 */
    int32_t month;    /* 0-11 */
    int32_t year;     /* since 1900 */
    int32_t week_day; /* 0 = Sunday */
    int32_t year_day; /* 0-365 */
    int32_t daylight; /* daylight-saving flag */
} TIM_Fields;

/* The current time. Files that keep a time in 32 bits store its low 32 bits. */
TRV_API long TIM_GetTime(void) TRV_NOEXCEPT;
TRV_API int TIM_UnpackTime(long time, TIM_Fields* fields) TRV_NOEXCEPT;
/* "dd-Mon-yyyy hh:mm" in local time (a single-digit day with a leading space), in a static buffer
 * overwritten by the next call. */
TRV_API const char* TIM_TimeString(long time) TRV_NOEXCEPT;
/* Not offered: always TIM_ERR_NOT_IMPLEMENTED. */
TRV_API int TIM_ConvertTime(const char* text, long* time) TRV_NOEXCEPT;
TRV_API const char* TIM_Message(int code) TRV_NOEXCEPT;
TRV_API void TIM_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
