// The largest picture file the viewer's loaders open: far above any drawing of the catalogue, and
// small enough that a runaway or sparse file is refused before a byte of it is read.
#pragma once

#include <cstdint>

namespace vantor::viewer {

inline constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t(256) << 20;

} // namespace vantor::viewer
