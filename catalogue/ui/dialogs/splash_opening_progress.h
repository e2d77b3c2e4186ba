// The opening of a catalogue reporting its progress on the splash window.
#pragma once

#include "dialogs/splash_window.h"

#include "core/parts_doc.h"

#include <cstdint>

namespace kvo::ui {

// The opening's progress shown on the splash window.
class SplashOpeningProgress : public kvo::OpeningProgress {
public:
    void setText(std::uint32_t stringId, int position) override { SetSplashText(stringId, position); }
    void setPosition(int position) override { SetSplashProgress(position); }
    void end() override { EndSplash(); }
};

} // namespace kvo::ui
