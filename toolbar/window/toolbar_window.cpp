/*
 * Builds and drives the toolbar's on-screen window from the Toolbar it is attached to. rebuild
 * turns the toolbar's buttons into strip cells with pictures, a drop-down menu and a fixed size,
 * then either shows the bar at its remembered place or hides it behind the minimised "Wexo" menu
 * window. The strip reports mouse events through the StripListener methods, which share the press
 * point, the click flag and the drag state to tell a click, which switches programs, from a drag,
 * which moves the window and stores its new place in twips. A Scheduler runs the repeating tidy
 * tick and the deferred close after the menu window closes. attach sets the toolbar and the
 * scheduler and starts the tick, and most entry points return early while no toolbar is attached.
 */
#include "toolbar/window/toolbar_window.h"

#include "toolbar/core/icon_file.h"
#include "messages/messages.h"
#include "version/version.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <map>

namespace wexo {

namespace {

// Name of the QAction property that carries a menu item's key, so commands do not depend on the
// translated caption.
const char* const kMenuKeyProperty = "wexoKey";

// Twips to whole pixels, rounded to nearest: 1507 twips at 15 twips per pixel gives 100.
int pixels(double twips, double pixelTwips)
{
    return static_cast<int>(std::lround(twips / pixelTwips));
}

std::string ownVersion()
{
    const auto record = vantor::version::readOwnVersionRecord();
    if (!record)
        return "0.0.0";
    const auto& fixed = record->fixed;
    // Major is the high half of fileVersionMS, minor the low half, and the third part is the low
    // half of fileVersionLS: MS 0x00020003 with LS 0x00000007 gives "2.3.7".
    return std::to_string(fixed.fileVersionMS >> 16) + "." + std::to_string(fixed.fileVersionMS & 0xFFFF) + "." +
           std::to_string(fixed.fileVersionLS & 0xFFFF);
}

} // namespace

WindowEnvironment WindowEnvironment::system()
{
    WindowEnvironment environment;
    // Evaluated on each call, so a change of screen or DPI is seen the next time the window asks;
    // without a primary screen the ScreenMetrics defaults are returned.
    environment.screen = [] {
        ScreenMetrics metrics;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            metrics.width = screen->geometry().width();
            metrics.height = screen->geometry().height();
            metrics.pixelTwips = ScreenMetrics::twipsPerPixel(screen->logicalDotsPerInchX());
        }
        return metrics;
    };
    environment.cursor = [] { return QCursor::pos(); };
    environment.version = ownVersion;
    environment.icons = ProgramIconBytes;
    return environment;
}

ToolbarWindow::ToolbarWindow(WindowEnvironment environment)
    // Frameless, without a taskbar entry (the "Wexo" window is that) and always on top, from the
    // start: changing the flags later would give it a new native window.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_environment(std::move(environment)), m_panel(new QFrame(this)), m_strip(new ToolbarStrip(*this, m_panel)),
      m_menu(new QMenu(this))
{
    setObjectName("WexoBar");
    setWindowTitle("WexoBar");
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel->setLineWidth(kBevel);
    m_strip->move(kStripInset, kStripInset);
    resize(64, 40);
    // Each item's key is read back from the property set in buildMenu and handed to menuCommand.
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction* action) { menuCommand(action->property(kMenuKeyProperty).toString().toStdString()); });
    m_menuWindow = std::make_unique<MenuWindow>(*this);
}

ToolbarWindow::~ToolbarWindow()
{
    // The timer callbacks capture this, so both are cancelled before the window goes; with no
    // scheduler attached, none were ever set.
    if (m_scheduler) {
        m_scheduler->cancel(m_tidyTimer);
        m_scheduler->cancel(m_unloadTimer);
    }
}

void ToolbarWindow::attach(Toolbar& toolbar, Scheduler& scheduler)
{
    m_toolbar = &toolbar;
    m_scheduler = &scheduler;
    // Twips per pixel is read once here and used for every later twips conversion; the drag
    // threshold is 4 pixels in twips, 60 at 15 twips per pixel.
    m_pixelTwips = screen().pixelTwips;
    m_dragThreshold = std::round(4 * m_pixelTwips);
    scheduleTidy();
}

ToolTipWindow& ToolbarWindow::tipWindow()
{
    // Created on first use; the font size depends on the toolbar's double-byte flag, read only at
    // creation.
    if (!m_tip)
        m_tip = std::make_unique<ToolTipWindow>(m_toolbar && m_toolbar->isDoubleByte() == 1);
    return *m_tip;
}

void ToolbarWindow::scheduleTidy()
{
    // Each tick re-arms the next one, so the chain stops only when the toolbar has ended; the id
    // is zeroed first so the destructor does not cancel a timer that already fired.
    m_tidyTimer = m_scheduler->after(kTidyInterval, [this] {
        m_tidyTimer = 0;
        if (m_toolbar->ended())
            return;
        if (m_toolbar->tidyEnabled())
            tidy();
        scheduleTidy();
    });
}

// --- from the toolbar ---

void ToolbarWindow::loadWindows()
{
    // Dropping the old window and making a new one picks up the current double-byte setting for
    // the font.
    m_tip.reset();
    tipWindow();
    if (m_toolbar->formMin == 1)
        m_menuWindow->showMinimized();
}

bool ToolbarWindow::barShouldShow() const
{
    // The bar is shown only with more than four buttons, while the bar state is 1 and the bar is
    // not minimised.
    return m_toolbar && m_toolbar->barState() == 1 && m_toolbar->formMin == 0 && m_toolbar->buttons().size() > 4;
}

QPoint ToolbarWindow::rememberedPlace() const
{
    return {pixels(m_toolbar->formLeft, m_pixelTwips), pixels(m_toolbar->formTop, m_pixelTwips)};
}

void ToolbarWindow::rebuild()
{
    if (!m_toolbar)
        return;
    const auto& buttons = m_toolbar->buttons();
    const int iconSize = m_toolbar->iconSize();
    // The pictures are made anew on every rebuild: a program's icon file may have changed.
    std::map<std::string, QPixmap> pictures;
    for (const auto& button : buttons) {
        if (const auto client = m_toolbar->clients().Item(button.key))
            pictures[button.key] = buttonPicture(*client, iconSize, m_environment.icons);
    }
    m_strip->setCells(buttons, std::move(pictures), iconSize);
    m_strip->setCurrent(m_toolbar->currentButton());
    buildMenu();
    const BarSize size = barSize(buttons, iconSize);
    m_panel->setGeometry(0, 0, size.windowWidth, size.windowHeight);
    setFixedSize(size.windowWidth, size.windowHeight);

    // Four buttons or fewer hide both the bar and the menu window, whatever the remembered state.
    if (buttons.size() <= 4) {
        m_menuWindow->hide();
        hide();
        return;
    }
    const ScreenMetrics metrics = screen();
    // The remembered place is pulled onto the screen before rememberedPlace reads it below.
    keepOnScreen(m_toolbar->formLeft, m_toolbar->formTop, size.windowWidth, size.windowHeight, metrics);
    // With any other bar state the new size and cells are kept but nothing is shown or hidden.
    if (m_toolbar->barState() != 1)
        return;
    if (m_toolbar->formMin != 0) {
        hide();
        // The "Wexo" window is the only way back to the bar: keep it in the taskbar.
        if (!m_menuWindow->isMinimized() || !m_menuWindow->isVisible())
            m_menuWindow->showMinimized();
    } else {
        m_menuWindow->followBar(QRect(rememberedPlace(), QSize(size.windowWidth, size.windowHeight)));
        m_menuWindow->hide();
        move(rememberedPlace());
        show();
    }
    // The layout may have changed, so the next hover sizes its tip anew even for the same text.
    tipWindow().PrevTip.clear();
}

void ToolbarWindow::buildMenu()
{
    const Captions& captions = m_toolbar->captions();
    m_menu->clear();
    const struct {
        const char* key;
        int caption;
    } items[] = {{"CANCEL", kCaptionCancel},
                 {"ICONS", m_toolbar->iconSize() < 32 ? kCaptionLargeIcons : kCaptionSmallIcons},
                 {"MINIM", kCaptionMinimise},
                 {"ABOUT", kCaptionAbout},
                 {"CLOSE", kCaptionClose}};
    for (const auto& item : items) {
        QAction* action = m_menu->addAction(QString::fromStdString(captions.xlate(item.caption)));
        action->setProperty(kMenuKeyProperty, QString::fromLatin1(item.key));
    }
}

void ToolbarWindow::showCurrentButton()
{
    if (m_toolbar)
        m_strip->setCurrent(m_toolbar->currentButton());
}

void ToolbarWindow::recaption()
{
    if (m_toolbar)
        buildMenu();
}

void ToolbarWindow::showNotice(const std::string& text)
{
    tipWindow().showNotice(text, screen());
}

void ToolbarWindow::hideNotice()
{
    if (m_tip)
        m_tip->hide();
}

// --- commands ---

void ToolbarWindow::menuCommand(const std::string& key)
{
    if (!m_toolbar || m_toolbar->ended())
        return;
    // Every command runs inside the toolbar's error guard under this name.
    m_toolbar->errors().guarded("frmToolBar_Toolbar1_ButtonMenuClick", [&] {
        if (key == "CANCEL") {
            // CANCEL switches tool tips back on and clears PrevTip, so the next hover places a tip
            // again.
            tipWindow().PrevTip.clear();
            m_toolbar->setToolTipShow(true);
        } else if (key == "MINIM") {
            minimise();
        } else if (key == "CLOSE") {
            close();
        } else if (key == "ABOUT") {
            vantor::messages::messageBox("      " + m_environment.version(), m_toolbar->captions().xlate(kCaptionAbout),
                                         vantor::messages::Buttons::Ok, vantor::messages::Icon::None);
        } else if (key == "ICONS") {
            m_toolbar->toggleIconSize();
            // A tidy tick right after the toggle.
            tidy();
        }
    });
}

void ToolbarWindow::minimise()
{
    // Nothing would give the window back: the bar stays.
    if (!m_environment.canMinimise())
        return;
    if (m_tip)
        m_tip->hideIfVisible();
    m_menuWindow->showMinimized();
}

void ToolbarWindow::tidy()
{
    // tidyTick decides whether this tick does anything.
    if (!m_toolbar->tidyTick())
        return;
    // With the cursor off every button, the tip is hidden and reset, tips are switched back on and
    // any pending click is dropped.
    if (hitAt(m_environment.cursor()).key.empty()) {
        if (m_tip) {
            m_tip->hideIfVisible();
            m_tip->PrevTip.clear();
        }
        m_toolbar->setToolTipShow(true);
        m_leftButtonDown = false;
    }
}

void ToolbarWindow::endSession()
{
    // Set before the menu window closes, so menuWindowClosed sees it and skips storing the state
    // and the deferred close.
    m_sessionEnding = true;
    if (m_menuWindow->isVisible())
        m_menuWindow->close();
    if (m_toolbar && !m_toolbar->ended())
        m_toolbar->requestClose(true);
}

// --- the menu window ---

void ToolbarWindow::menuWindowStateChanged(bool minimised)
{
    // Acts only while the bar state is 1 and there are at least four clients.
    if (!m_toolbar || m_toolbar->barState() != 1 || m_toolbar->clients().Count() < 4)
        return;
    if (minimised) {
        hide();
        m_toolbar->formMin = 1;
        return;
    }
    m_toolbar->formMin = 0;
    if (barShouldShow()) {
        move(rememberedPlace());
        show();
    }
    // The menu window is moved over the bar's place before it is hidden, so a later minimise
    // starts from there.
    m_menuWindow->followBar(QRect(rememberedPlace(), size()));
    // After the restore has finished showing it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_toolbar && m_toolbar->formMin == 0)
                m_menuWindow->hide();
        },
        Qt::QueuedConnection);
}

void ToolbarWindow::menuWindowClosed()
{
    if (!m_toolbar || m_toolbar->ended())
        return;
    m_toolbar->menuWindowClosing(m_sessionEnding);
    if (m_sessionEnding)
        return;
    // The minimised state is stored before the bar itself closes.
    settings::write("About/Minimized", std::to_string(m_toolbar->formMin));
    // Only one deferred close is pending at a time; 250 ms later close() goes through closeEvent
    // like any other close.
    m_scheduler->cancel(m_unloadTimer);
    m_unloadTimer = m_scheduler->after(kDeferredUnload, [this] {
        m_unloadTimer = 0;
        close();
    });
}

void ToolbarWindow::closeEvent(QCloseEvent* event)
{
    // The toolbar may refuse the close through requestClose(false), and then the window stays
    // open.
    if (m_toolbar && !m_toolbar->ended() && !m_toolbar->requestClose(false))
        event->ignore();
    else
        event->accept();
}

// --- the mouse ---

ButtonHit ToolbarWindow::hitAt(QPoint global) const
{
    if (!m_toolbar)
        return {};
    // The hit test uses the window's pixel place x(), y() together with the cursor's screen point.
    return overButtonAppKey(m_toolbar->buttons(), m_toolbar->iconSize(), m_pixelTwips, x(), y(), global.x(),
                            global.y());
}

void ToolbarWindow::stripPressed(Qt::MouseButton button, QPoint global, QPoint inWindow)
{
    // Only the left button arms a click, but any press clears the drag state and takes a new press
    // point in twips.
    if (button == Qt::LeftButton)
        m_leftButtonDown = true;
    m_dragged = false;
    m_moving = false;
    m_mouseX = global.x() * m_pixelTwips;
    m_mouseY = global.y() * m_pixelTwips;
    // The window follows the cursor by the point it holds, not by the cursor's way from the
    // window's place: that place, as Qt has it, may not yet have what a window manager did.
    m_dragGrip = inWindow;
}

void ToolbarWindow::stripMoved(Qt::MouseButtons buttons, QPoint global)
{
    if (!m_toolbar || m_toolbar->ended())
        return;
    if (buttons & Qt::LeftButton) {
        if (m_moving) {
            move(global - m_dragGrip);
            return;
        }
        // No drag starts without a left press on the strip, or while the toolbar reports
        // appLaunch.
        if (!m_leftButtonDown || m_toolbar->appLaunch())
            return;
        const double x = global.x() * m_pixelTwips;
        const double y = global.y() * m_pixelTwips;
        // A drag starts only beyond the threshold box: pressed at pixel 100 with 15 twips per
        // pixel, 1500 twips, a move to pixel 104 (1560) stays a click and pixel 105 (1575) starts
        // a drag.
        if (x < m_mouseX - m_dragThreshold || x > m_mouseX + m_dragThreshold || y < m_mouseY - m_dragThreshold ||
            y > m_mouseY + m_dragThreshold) {
            m_dragged = true;
            m_leftButtonDown = false;
            m_moving = true;
            tipWindow().PrevTip.clear();
            // tipWindow() above has created m_tip, so it is not null here.
            m_tip->hideIfVisible();
            move(global - m_dragGrip);
        }
        return;
    }
    if (buttons == Qt::NoButton)
        m_toolbar->errors().guarded("Toolbar1_MouseMove", [&] { hover(global); });
}

void ToolbarWindow::hover(QPoint global)
{
    const ButtonHit hit = hitAt(global);
    if (hit.key.empty())
        return;
    std::string tip;
    if (const auto client = m_toolbar->clients().Item(hit.key))
        tip = client->ToolTipText;
    ToolTipWindow& window = tipWindow();
    // No tip text, or tips switched off, hides the window instead.
    if (tip.empty() || !m_toolbar->toolTipShow()) {
        window.hideIfVisible();
        return;
    }
    // The tip is placed by the bar's top and height in twips, with the hit's curX as its centre.
    window.SizeTip(tip, hit.curX, y() * m_pixelTwips, height() * m_pixelTwips, screen());
    if (!window.isVisible())
        window.show();
}

void ToolbarWindow::endDrag()
{
    m_moving = false;
    int left = x();
    int top = y();
    // The dropped place is pulled back onto the screen, then stored in twips for the next rebuild.
    keepOnScreen(left, top, width(), height(), screen());
    move(left, top);
    m_leftButtonDown = false;
    m_toolbar->formLeft = left * m_pixelTwips;
    m_toolbar->formTop = top * m_pixelTwips;
    m_menuWindow->followBar(geometry());
}

void ToolbarWindow::stripReleased(Qt::MouseButton button, QPoint global)
{
    if (!m_toolbar || m_toolbar->ended())
        return;
    if (button == Qt::LeftButton && m_moving) {
        endDrag();
        return;
    }
    // A click uses the key under the release point, not the press point; the "MINIMIZE" key
    // minimises instead of switching.
    if (button == Qt::LeftButton && m_leftButtonDown && !m_dragged) {
        const std::string key = hitAt(global).key;
        m_leftButtonDown = false;
        m_dragged = false;
        if (key != "MINIMIZE")
            m_toolbar->requestSwitchFromButton(key);
        else
            minimise();
    } else if (button == Qt::RightButton) {
        // A right button press or release clears no click state; it only hides the tip.
        if (m_tip)
            m_tip->hideIfVisible();
    }
}

void ToolbarWindow::dropDownOpened(int cellLeft, int cellBottom)
{
    if (m_tip)
        m_tip->hideIfVisible();
    // The menu opens at the cell's bottom-left corner, mapped from strip pixels to the screen.
    m_menu->popup(m_strip->mapToGlobal(QPoint(cellLeft, cellBottom)));
}

// --- the host ---

void ToolbarWindowHost::showNotice(const std::string& text)
{
    // Notices go both to the tool-tip window and to the base host.
    m_window.showNotice(text);
    m_base.showNotice(text);
}

void ToolbarWindowHost::hideNotice()
{
    m_window.hideNotice();
    m_base.hideNotice();
}

} // namespace wexo
