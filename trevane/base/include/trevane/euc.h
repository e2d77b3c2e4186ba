/* EUC: engineering quantities and units. A measured value is a 32-bit integer in a fixed sub-unit
 * of its quantity (millivolts for VOLTAGE, ...). Quantities are numbered 0 (the plain integer INT)
 * to EUC_GetMaxType(); every function refuses other numbers (null, "", 0 or -1 as stated), so no
 * table is ever read outside its bounds. Unit texts are Latin-1 bytes. */
#ifndef TREVANE_EUC_H
#define TREVANE_EUC_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

/* Display flags: the low 8 bits hold the quantity number. */
#define EUC_QUANTITY_MASK 0xFF
#define EUC_NO_ROUNDING 0x100 /* do not round to the quantity's rounding step */
#define EUC_NO_UNIT 0x200     /* leave out the unit text */
#define EUC_INTEGER 0x400     /* the integer part in unit 0, no sign and no unit */

/* Unit symbol kinds of EUC_SetString. */
#define EUC_SYMBOL_OHM 1
#define EUC_SYMBOL_DEGREE 2
#define EUC_SYMBOL_SQUARED 3
#define EUC_SYMBOL_CUBED 4
#define EUC_SYMBOL_BAR 5
#define EUC_SYMBOL_RPM 6

/* Size of the buffer that holds EUC_DisplayValue's text. */
#define EUC_DISPLAY_SIZE 32

/* Called once per unit, smallest first, with the number of stored steps in one such unit. */
typedef void (*EUC_UnitCallback)(void* context, const char* unit, int32_t multiplier);

/* The highest quantity number: 35. */
TRV_API int EUC_GetMaxType(void) TRV_NOEXCEPT;
/* The quantity's name ("VOLTAGE"); null for an unknown quantity. */
TRV_API const char* EUC_QuantityName(int quantity) TRV_NOEXCEPT;
/* The quantity's 16-bit flags; 0 for an unknown quantity. */
TRV_API int EUC_Flags(int quantity) TRV_NOEXCEPT;
/* The quantity's default value text ("0V"); null for an unknown quantity. */
TRV_API const char* EUC_GetDefaultUnitString(int quantity) TRV_NOEXCEPT;
/* The quantity whose format letter is character (1 to 35); -1 for any other character. */
TRV_API int EUC_ConvertFormatCharacter(int character) TRV_NOEXCEPT;
/* The text of the unit in which zero is shown; *multiplier (when not null) receives the number of
 * stored steps in one such unit. Null (and *multiplier untouched) for an unknown quantity. */
TRV_API const char* EUC_GetNaturalUnit(int quantity, int32_t* multiplier) TRV_NOEXCEPT;
/* The unit count of the quantity in the low 8 bits of quantity (0 when unknown); calls callback,
 * when not null, for every unit. */
TRV_API int EUC_GetAllUnits(int quantity, EUC_UnitCallback callback, void* context) TRV_NOEXCEPT;
/* value rounded to digits significant decimal digits (half away from zero on the last digit
 * dropped). digits below 1 leave the value as it is. */
TRV_API int32_t EUC_SigFigs(int digits, int32_t value) TRV_NOEXCEPT;
/* The display text of value ("1.23V"), in a static buffer of EUC_DISPLAY_SIZE bytes overwritten by
 * the next call; "" for an unknown quantity. */
TRV_API const char* EUC_DisplayValue(int flags, int32_t value) TRV_NOEXCEPT;
/* EUC_DisplayValue (flags, EUC_SigFigs (digits, value)). */
TRV_API const char* EUC_UserString(int flags, int digits, int32_t value) TRV_NOEXCEPT;
/* Sets unit symbol kind (1 to 6) and rebuilds the unit texts made from it; other kinds and a null
 * text change nothing. */
TRV_API void EUC_SetString(int kind, const char* text) TRV_NOEXCEPT;
/* Gives every unit symbol that has not been set its default. */
TRV_API void EUC_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
