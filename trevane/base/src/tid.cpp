// Names of the tools of the tool family, by tool id (the first five as in compiled-module headers).
#include "trevane/tid.h"

namespace {

const char* const kToolNames[TID_TOOL_COUNT] = {
    "Jexa7",     "QzmLink", "PQzm",       "BQzm",   "Halvex_Builder", "QzmDump", "Ostrel", "Tracer",
    "Simulator", "Flasher", "Calibrator", "Logger", "Merger",         "Checker", "Packer", "Console",
};

} // namespace

extern "C" {

const char* TID_ToolName(int tool_id) noexcept
{
    return tool_id >= 0 && tool_id < TID_TOOL_COUNT ? kToolNames[tool_id] : nullptr;
}

void TID_Initialise(void) noexcept {}

} // extern "C"
