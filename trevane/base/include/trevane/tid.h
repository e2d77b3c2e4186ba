/* TID: names of the tools of the tool family, by tool id. */
#ifndef TREVANE_TID_H
#define TREVANE_TID_H

#include "trevane/types.h"

TRV_BEGIN_DECLS

#define TID_TOOL_COUNT 16

/* The tool's name for ids 0 to 15 (0 is "Jexa7"); null for any other id. */
TRV_API const char* TID_ToolName(int tool_id) TRV_NOEXCEPT;
TRV_API void TID_Initialise(void) TRV_NOEXCEPT;

TRV_END_DECLS

#endif
