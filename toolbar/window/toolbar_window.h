// The toolbar as the user sees it: an always-on-top tool window holding a raised panel with the strip
// of buttons, the drop-down menu of its "MINIMIZE" cell, the tool-tip window and the "Wexo" window
// that stands for the minimised bar. It turns mouse input into drags, clicks and tool tips, runs the
// 800 ms tidy tick, and places itself where the toolbar remembers (twips, kept on the screen).
#pragma once

#include "toolbar/window/bar_geometry.h"
#include "toolbar/window/button_pictures.h"
#include "toolbar/window/menu_window.h"
#include "toolbar/window/strip_widget.h"
#include "toolbar/window/tip_window.h"

#include "toolbar/core/toolbar.h"

#include <QFrame>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace wexo {

inline constexpr std::chrono::milliseconds kTidyInterval{800};
inline constexpr std::chrono::milliseconds kDeferredUnload{250};

// What the window takes from its surroundings; tests replace them.
struct WindowEnvironment {
    // The screen in pixels with its twips per pixel.
    std::function<ScreenMetrics()> screen;
    // The mouse cursor on the screen.
    std::function<QPoint()> cursor;
    // The icon a program file carries; none when empty.
    IconSource icons;
    // The program's version as "major.minor.revision".
    std::function<std::string()> version;
    // Something minimises windows (a window manager); without it the bar does not minimise.
    std::function<bool()> canMinimise = [] { return true; };

    // The primary screen, QCursor, and this program's version record.
    static WindowEnvironment system();
};

class ToolbarWindow final : public QWidget, private StripListener {
public:
    explicit ToolbarWindow(WindowEnvironment environment = WindowEnvironment::system());
    ~ToolbarWindow() override;

    // Connects the window to the toolbar and starts the tidy tick. Before this the window is empty.
    void attach(Toolbar& toolbar, Scheduler& scheduler);

    // From the toolbar (through ToolbarWindowHost).
    // Start-up: loads the tool-tip and menu windows; the menu window shows minimised when the bar was.
    void loadWindows();
    // The bar was rebuilt: pictures, cells, menu, size and place.
    void rebuild();
    void showCurrentButton();
    void recaption();
    void showNotice(const std::string& text);
    void hideNotice();

    // Commands.
    // A drop-down item by its key: "CANCEL", "ICONS", "MINIM", "ABOUT", "CLOSE".
    void menuCommand(const std::string& key);
    // Shows the "Wexo" window minimised, which hides the bar; nothing without a window manager.
    void minimise();
    // One tidy tick.
    void tidy();
    // The session ends: the menu window closes as Windows ending does and the toolbar ends without
    // storing its position.
    void endSession();

    // From the menu window.
    void menuWindowStateChanged(bool minimised);
    void menuWindowClosed();

    // The key under a screen point, and the tool tip's place (twips).
    ButtonHit hitAt(QPoint global) const;
    ScreenMetrics screen() const { return m_environment.screen(); }

    ToolbarStrip& strip() { return *m_strip; }
    QFrame& panel() { return *m_panel; }
    QMenu& dropDown() { return *m_menu; }
    ToolTipWindow& tipWindow();
    MenuWindow& menuWindow() { return *m_menuWindow; }
    bool leftButtonDown() const { return m_leftButtonDown; }
    bool dragged() const { return m_dragged; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // StripListener
    void stripPressed(Qt::MouseButton button, QPoint global, QPoint inWindow) override;
    void stripMoved(Qt::MouseButtons buttons, QPoint global) override;
    void stripReleased(Qt::MouseButton button, QPoint global) override;
    void dropDownOpened(int cellLeft, int cellBottom) override;

    void hover(QPoint global);
    void endDrag();
    void buildMenu();
    void scheduleTidy();
    bool barShouldShow() const;
    QPoint rememberedPlace() const;

    WindowEnvironment m_environment;
    Toolbar* m_toolbar = nullptr;
    Scheduler* m_scheduler = nullptr;
    Scheduler::TimerId m_tidyTimer = 0;
    Scheduler::TimerId m_unloadTimer = 0;
    QFrame* m_panel;
    ToolbarStrip* m_strip;
    QMenu* m_menu;
    std::unique_ptr<ToolTipWindow> m_tip;
    std::unique_ptr<MenuWindow> m_menuWindow;
    bool m_sessionEnding = false;

    // Mouse state: where the left button went down (twips), whether it is held for a click and
    // whether the press became a drag.
    double m_pixelTwips = 15;
    double m_dragThreshold = 60;
    double m_mouseX = 0;
    double m_mouseY = 0;
    bool m_leftButtonDown = false;
    bool m_dragged = false;
    // While a drag moves the window: the point of the window the cursor holds.
    bool m_moving = false;
    QPoint m_dragGrip;
};

// The toolbar's host with the window's notifications going to the window and everything else to
// `base`.
class ToolbarWindowHost final : public ToolbarHost {
public:
    ToolbarWindowHost(ToolbarHost& base, ToolbarWindow& window) : m_base(base), m_window(window) {}

    bool startProgram(const std::string& nativePath) override { return m_base.startProgram(nativePath); }
    void startNewInstance(int restartCount) override { m_base.startNewInstance(restartCount); }
    void endProgram(int status) override { m_base.endProgram(status); }
    void beep() override { m_base.beep(); }
    void busyChanged(bool busy) override { m_base.busyChanged(busy); }
    void showNotice(const std::string& text) override;
    void hideNotice() override;
    void barChanged() override { m_window.rebuild(); }
    void currentButtonChanged() override { m_window.showCurrentButton(); }
    void captionsChanged() override { m_window.recaption(); }
    void showMenuWindow() override { m_window.loadWindows(); }

private:
    ToolbarHost& m_base;
    ToolbarWindow& m_window;
};

} // namespace wexo
