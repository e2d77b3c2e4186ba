// Rendex's command line: "/I" (install) or "/U" (remove), then "SYS=", "SRC=" and "TAR=", each item
// taken from the right end of the upper-cased text, with the text in its own case cut at the same
// offsets beside it.
#pragma once

#include "installer_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace rendex {

enum class Operation { Install, Remove };

// A check that failed: the message the user sees, and whether it carries the stop icon.
struct CheckFailure {
    std::string message;
    bool stopIcon = false;
};

// Parses the command line into `state` and runs the checks before anything is written: for a
// removal the three items, for an installation also the install switch, an empty source and the
// folder the installer runs from. Returns the failure, or nothing when the run may go on;
// `operation` tells which run it is.
std::optional<CheckFailure> ParseCommandLine(std::string_view commandLine, InstallerState& state, Operation& operation);

} // namespace rendex
