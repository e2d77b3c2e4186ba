// The checks of `kvolang check`: a language bundle holds every id the catalogue's code uses
// (resource_ids.h), its templates are sound and the pictures it names are pictures.
#pragma once

#include "framework/resource_ids.h"
#include "resources/resources.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kvo::ui {

// "YRN_..." files hold the second edition's resources, any other the first's.
ids::Edition editionOfBundleFile(const std::filesystem::path& file);

// One line per fault ("string 1126 is missing", "template 1013: control 1062 is missing"); empty
// when the bundle passes.
std::vector<std::string> checkBundle(const vantor::resources::Bundle& bundle, ids::Edition edition);

// Reads and checks a bundle file; a file that does not load gives one line saying why.
std::vector<std::string> checkBundleFile(const std::filesystem::path& file);

} // namespace kvo::ui
