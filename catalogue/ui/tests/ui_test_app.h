// Support for the user-interface tests: one QApplication for the test program (offscreen), the
// pinned test font, test bundles written into the test's prefix, bounded waits and control
// registration.
#pragma once

#include "resources/resources.h"

#include <filesystem>
#include <functional>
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

// Runs the event loop until `done()` holds; false when `boundMs` passed first.
bool waitFor(const std::function<bool()>& done, int boundMs = 10000);

// Registers a control library in the test's prefix (regsvr32 /s), failing the test when it cannot.
void registerControl(const std::filesystem::path& library);

// The controls that the catalogue's windows host, registered in the test's prefix: the recording
// Lumen (it logs what the catalogue asks of it) or the real Lumen and CGM viewers, then the VIN,
// masked-edit and Tesmark controls.
enum class ViewerControls { Recording, Real };
void registerCatalogueControls(ViewerControls viewers);

} // namespace kvo::ui::testing
