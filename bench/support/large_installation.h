// A catalogue installation in a benchmark's private prefix over the large sample: a copy of the
// large catalogue of its own, the sample's notes database, a program folder holding the shipped
// bundles, the hosted controls registered and the catalogue's settings pointing at them, in
// English.
#pragma once

#include "private_prefix.h"

#include <filesystem>
#include <optional>

namespace bench {

// Which image viewer the installation registers: the tests' recording viewer, whose calls an
// in-process benchmark reads back, or the controls of a dealer's medium (Lumen.OCX and
// CGMVIEW.OCX beside the others), for figures of the program as a dealer runs it.
enum class HostedControls { Recording, Dealer };

// The program folder (also set as VANTOR_APPDIR), or nothing when a step failed; the reason is
// printed.
std::optional<std::filesystem::path> prepareLargeInstallation(const PrivatePrefix& prefix,
                                                              HostedControls controls = HostedControls::Recording);

} // namespace bench
