/* J7B: the built-in functions of Jexa7 (abs, cast, qty, cvt, cvts, min, max, upb, attr, create,
 * release, to_float, round): each checks its own arguments, gives the call's type and may fold
 * the call into a constant. Their code comes with code emission. */
#ifndef TREVANE_J7B_H
#define TREVANE_J7B_H

#include "trevane/types.h"
#include "trevane/j7e.h"

TRV_BEGIN_DECLS

/* The call's result type, or null after "Incorrect arguments to built-in function '%s'" (some
 * built-ins report their own problem first). */
TRV_API J7I_Identifier* J7B_CheckArguments(J7P_Module* module, J7T_Statement* statement,
                                           J7E_Expression* call) TRV_NOEXCEPT;
/* The folded replacement of a checked call (a new node), or null. */
TRV_API J7E_Expression* J7B_Simplify(J7P_Module* module, J7E_Expression* call) TRV_NOEXCEPT;
/* The call's code for the stream's target; "No code generation for built-in-function '%s'" for a
 * built-in that has none there. */
TRV_API void J7B_GenerateCode(J7C_Stream* stream, J7E_Expression* call) TRV_NOEXCEPT;
/* Declares the built-ins and the enumeration CVT_TYPE (FORWARDS, BACKWARDS) in the language
 * domain (once). */
TRV_API void J7B_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
