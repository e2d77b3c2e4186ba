// A catalogue installation in a benchmark's private prefix over the large sample: the sample's
// notes database, a program folder holding the shipped bundles, the hosted controls registered
// (the tests' recording viewer stands in for the image viewer) and the catalogue's settings
// pointing at them, in English.
#pragma once

#include "private_prefix.h"

#include <filesystem>
#include <optional>

namespace bench {

// The program folder (also set as VANTOR_APPDIR), or nothing when a step failed; the reason is
// printed.
std::optional<std::filesystem::path> prepareLargeInstallation(const PrivatePrefix& prefix);

} // namespace bench
