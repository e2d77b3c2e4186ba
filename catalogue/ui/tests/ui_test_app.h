// Support for the user-interface tests: one QApplication for the test program (offscreen), the
// pinned test font, and test bundles written into the test's prefix.
#pragma once

#include "resources/resources.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kvo::ui::testing {

// The pinned font of the test bundles: text metrics are stable on machines with Debian's fonts.
inline constexpr const char* kTestFontFace = "DejaVu Sans";
inline constexpr int kTestFontPoints = 8;

// The shipped bundle of the build tree (build/bin), e.g. "KVO_ENG".
std::shared_ptr<const vantor::resources::Bundle> shippedBundle(const std::string& name);

// A copy of the shipped KVO_ENG bundle with the pinned test font as its dialog font and string
// 1345, parsed under `file` (not written).
std::shared_ptr<const vantor::resources::Bundle> testBundle();
std::string testBundleText();

} // namespace kvo::ui::testing
