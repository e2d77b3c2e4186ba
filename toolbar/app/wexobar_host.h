// The program around the toolbar's core in WEXOBAR.EXE: starting programs and the next instance,
// ending, the beep and the busy pointer. What the window shows goes to the window
// (ToolbarWindowHost).
#pragma once

#include "toolbar/core/toolbar.h"

namespace wexo {

// The environment variable that tells a restarted instance how many restarts came before it.
inline constexpr const char* kRestartCountVariable = "VANTOR_WEXOBAR_RESTARTS";

class WexobarHost final : public ToolbarHost {
public:
    bool startProgram(const std::string& nativePath) override;
    void startNewInstance(int restartCount) override;
    void endProgram(int status) override;
    void beep() override;
    void busyChanged(bool busy) override;

private:
    bool m_busy = false;
};

} // namespace wexo
