// The program around the toolbar's core in WEXOBAR.EXE: starting programs and the next instance,
// ending, the error handler's notice, the beep and the window's visibility.
#pragma once

#include "core/toolbar.h"

#include <QLabel>
#include <QWidget>

namespace wexo {

// The environment variable that tells a restarted instance how many restarts came before it.
inline constexpr const char* kRestartCountVariable = "VANTOR_WEXOBAR_RESTARTS";

class WexobarHost final : public ToolbarHost {
public:
    explicit WexobarHost(QWidget& window) : m_window(window) {}
    void setToolbar(Toolbar* toolbar) { m_toolbar = toolbar; }

    bool startProgram(const std::string& nativePath) override;
    void startNewInstance(int restartCount) override;
    void endProgram(int status) override;
    void showNotice(const std::string& text) override;
    void hideNotice() override;
    void beep() override;
    void barChanged() override;
    void busyChanged(bool busy) override;

private:
    QWidget& m_window;
    Toolbar* m_toolbar = nullptr;
    QLabel* m_notice = nullptr;
    bool m_busy = false;
};

} // namespace wexo
