// The viewer's diagnostic log: notes about pictures that play with parts left out (a record type the
// player does not draw, a truncated file). A replaceable sink; stderr by default.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantor::gdi {

using DiagnosticSink = std::function<void(std::string_view line)>;

// Installs the sink (an empty function: back to stderr); returns the previous one.
DiagnosticSink setDiagnosticSink(DiagnosticSink sink);
void diagnostic(std::string_view line);

} // namespace vantor::gdi
