/*
 * Connects the bundle's menus, toolbar and accelerators to command handlers through one shared
 * QAction per command id. A CommandMap holds ranges of ids mapped to run handlers and to
 * state-update handlers. The router keeps an array of such maps, indexed by Route, and asks them
 * in array order. commandState lets the first map with an update handler decide; otherwise a
 * command is enabled when some map can run it, and route runs it only if enabled. Action states
 * are refreshed when a menu opens, on an idle timer for the toolbar, and for a pressed shortcut
 * key through an application-wide event filter. loadCommands creates the actions and their texts;
 * the fill and attach calls use them.
 */
#include "framework/command_router.h"

#include "framework/program_icons.h"

#include "qtui/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QThread>
#include <QToolBar>
#include <QWidget>

#include <optional>

using vantor::resources::Bundle;
using vantor::resources::MenuItem;

namespace kvo::ui {

namespace {

// Modifiers go in the fixed order Ctrl, Shift, Alt before the key, parsed as portable text: ctrl
// and shift with key "S" give "Ctrl+Shift+S".
QKeySequence keyOf(const vantor::resources::Accelerator& a)
{
    QString text;
    if (a.ctrl)
        text += "Ctrl+";
    if (a.shift)
        text += "Shift+";
    if (a.alt)
        text += "Alt+";
    text += QString::fromStdString(a.key);
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

// An action becomes checkable only when the update set `checked`, and leaving it unset does not
// clear an earlier check state; the text changes only when one is given.
void applyState(QAction* action, const CommandUi& ui)
{
    action->setEnabled(ui.enabled);
    if (ui.checked) {
        action->setCheckable(true);
        action->setChecked(*ui.checked);
    }
    if (ui.text)
        action->setText(*ui.text);
}

// The status prompt and the tool tip of a "prompt\ntool tip" text.
std::pair<QString, QString> splitPrompt(const std::string& prompt)
{
    // The split is at the first newline: "Open\nOpen a file" gives "Open" and "Open a file";
    // without one the tool tip is empty.
    const QString text = QString::fromStdString(prompt);
    const qsizetype newline = text.indexOf('\n');
    if (newline < 0)
        return {text, QString()};
    return {text.left(newline), text.mid(newline + 1)};
}

} // namespace

void CommandMap::on(int id, std::function<void()> handler)
{
    // A single id is a range of width one; the wrapper drops the id argument.
    onRange(id, id, [handler = std::move(handler)](int) { handler(); });
}

void CommandMap::onRange(int first, int last, std::function<void(int)> handler)
{
    // Ranges are kept in insertion order, and lookups scan them in that order, so where ranges
    // overlap the earlier one wins.
    m_handlers.push_back(Range{first, last, std::move(handler)});
}

void CommandMap::onUpdate(int id, std::function<void(CommandUi&)> handler)
{
    onUpdateRange(id, id, std::move(handler));
}

void CommandMap::onUpdateRange(int first, int last, std::function<void(CommandUi&)> handler)
{
    m_updates.push_back(UpdateRange{first, last, std::move(handler)});
}

bool CommandMap::handles(int id) const
{
    for (const Range& r : m_handlers)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

// Only the first matching range runs; true means a handler ran.
bool CommandMap::run(int id) const
{
    for (const Range& r : m_handlers)
        if (id >= r.first && id <= r.last) {
            // A copy: the handler may replace this map's handlers (a view re-created).
            const auto handler = r.handler;
            handler(id);
            return true;
        }
    return false;
}

// True means a range claimed the id, whatever the handler left in `ui`; this stops commandState
// from looking further.
bool CommandMap::update(CommandUi& ui) const
{
    for (const UpdateRange& r : m_updates)
        if (ui.id >= r.first && ui.id <= r.last) {
            r.handler(ui);
            return true;
        }
    return false;
}

CommandRouter::CommandRouter(QObject* parent) : QObject(parent)
{
    // The single-shot timer carries a toolbar refresh that idle() postponed.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { updateToolBarActions(); });
    // The dispatcher's aboutToBlock fires each time this thread's event loop is about to wait,
    // which drives the idle refresh; with no dispatcher yet there is no such connection.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_blockConnection =
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CommandRouter::onAboutToBlock);
}

CommandRouter::~CommandRouter()
{
    // The pump's idle handler captures this router, so it is cleared on destruction, but only when
    // this router installed it.
    disconnect(m_blockConnection);
    if (m_idleHandlerInstalled)
        vantor::qtui::setIdleHandler({});
}

void CommandRouter::installIdleHandler()
{
    vantor::qtui::setIdleHandler([this](int count) { return idle(count); });
    m_idleHandlerInstalled = true;
}

void CommandRouter::setTarget(Route route, CommandMap* target)
{
    // The route's value is the index, so the array's order sets which map is asked first.
    m_targets[static_cast<std::size_t>(route)] = target;
}

QAction* CommandRouter::makeAction(int id)
{
    if (QAction* existing = action(id))
        return existing;
    // Parented to the router, the action lives as long as the router, across menu and toolbar
    // rebuilds; triggering it routes its id.
    auto* created = new QAction(this);
    created->setData(id);
    connect(created, &QAction::triggered, this, [this, id] { route(id); });
    m_actions[id] = created;
    return created;
}

QAction* CommandRouter::action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CommandRouter::loadCommands(const Bundle& bundle, std::uint32_t menuId, std::uint32_t toolbarId,
                                 std::uint32_t acceleratorsId)
{
    // A command on several menus keeps the text of the first one met in the walk.
    std::map<int, QString> texts; // the first menu text of each command
    std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (item.id != 0 && !texts.count(static_cast<int>(item.id)))
                texts[static_cast<int>(item.id)] = QString::fromStdString(item.text);
            walk(item.items);
        }
    };
    if (const auto* menu = bundle.findMenu(menuId))
        walk(*menu);
    for (const auto& [id, text] : texts)
        makeAction(id)->setText(text);
    // Toolbar buttons and accelerator keys get actions even when no menu item names them.
    if (const auto* toolbar = bundle.findToolbar(toolbarId))
        for (std::uint32_t button : toolbar->buttons)
            if (button != 0)
                makeAction(static_cast<int>(button));

    std::map<int, QList<QKeySequence>> keys;
    if (const auto* accelerators = bundle.findAccelerators(acceleratorsId))
        for (const auto& a : *accelerators) {
            makeAction(static_cast<int>(a.id));
            keys[static_cast<int>(a.id)].append(keyOf(a));
        }
    // Every action, including ones left from an earlier load, gets its keys and tips reset, so a
    // command without an accelerator here loses its old shortcuts.
    for (const auto& [id, action] : m_actions) {
        action->setShortcuts(keys.count(id) ? keys[id] : QList<QKeySequence>());
        const std::string* prompt = bundle.findCommandPrompt(static_cast<std::uint32_t>(id));
        const auto [status, tip] = prompt ? splitPrompt(*prompt) : std::pair<QString, QString>();
        action->setStatusTip(status);
        action->setToolTip(tip);
    }
}

CommandUi CommandRouter::commandState(int id) const
{
    CommandUi ui;
    ui.id = id;
    // Null targets are skipped; the first update handler's state is final, even for a command no
    // map can run.
    for (const auto& target : m_targets)
        if (target && target->update(ui))
            return ui;
    // Without an update handler, a command is enabled only if some map can run it.
    ui.enabled = false;
    for (const auto& target : m_targets)
        if (target && target->handles(id)) {
            ui.enabled = true;
            break;
        }
    return ui;
}

bool CommandRouter::route(int id)
{
    // A disabled command does nothing, even when its toolbar button or key still looks enabled.
    if (!commandState(id).enabled)
        return false;
    // The targets as they are now: a handler may replace the view.
    const auto targets = m_targets;
    for (const auto& target : targets)
        if (target && target->run(id))
            return true;
    return false;
}

void CommandRouter::updateAction(QAction* action) const
{
    if (action)
        applyState(action, commandState(action->data().toInt()));
}

void CommandRouter::fillMenuBar(QMenuBar* bar, const Bundle& bundle, std::uint32_t menuId)
{
    // Clearing the bar removes its entries; the shared actions are kept by the router.
    bar->clear();
    const auto* menu = bundle.findMenu(menuId);
    if (!menu)
        return;
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* into,
                                                                         const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            // An item with children or with id 0 becomes a submenu; a leaf with an id gets the
            // shared action.
            if (item.separator)
                into->addSeparator();
            else if (!item.items.empty() || item.id == 0)
                fill(into->addMenu(QString::fromStdString(item.text)), item.items);
            else
                into->addAction(makeAction(static_cast<int>(item.id)));
        }
        // When a menu opens its leaf actions are refreshed; submenus refresh through their own
        // connection.
        connect(into, &QMenu::aboutToShow, this, [this, into] {
            for (QAction* a : into->actions())
                if (!a->isSeparator() && !a->menu())
                    updateAction(a);
        });
    };
    for (const MenuItem& top : *menu) {
        // A top-level item with an id and no children sits on the bar itself as an action.
        if (top.id != 0 && top.items.empty())
            bar->addAction(makeAction(static_cast<int>(top.id)));
        else
            fill(bar->addMenu(QString::fromStdString(top.text)), top.items);
    }
}

QMenu* CommandRouter::contextMenu(const Bundle& bundle, std::uint32_t menuId, int index, QWidget* parent)
{
    const auto* menu = bundle.findMenu(menuId);
    // `index` picks one top-level popup of the menu resource; an out-of-range index or a missing
    // menu gives null. The popup is parented to `parent`.
    if (!menu || index < 0 || index >= static_cast<int>(menu->size()))
        return nullptr;
    auto* popup = new QMenu(parent);
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* into,
                                                                         const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (item.separator) {
                into->addSeparator();
            } else if (!item.items.empty() || item.id == 0) {
                fill(into->addMenu(QString::fromStdString(item.text)), item.items);
            } else {
                // Actions of the menu's own: a context menu shows its own texts.
                const int id = static_cast<int>(item.id);
                // Each item gets a new action carrying its id; from the shared action it copies
                // only the status tip, not shortcuts or the state of a check.
                QAction* a = into->addAction(QString::fromStdString(item.text));
                a->setData(id);
                if (const QAction* shared = action(id))
                    a->setStatusTip(shared->statusTip());
                connect(a, &QAction::triggered, this, [this, id] { route(id); });
            }
        }
        connect(into, &QMenu::aboutToShow, this, [this, into] {
            for (QAction* a : into->actions())
                if (!a->isSeparator() && !a->menu())
                    updateAction(a);
        });
    };
    fill(popup, (*menu)[static_cast<std::size_t>(index)].items);
    return popup;
}

QString themeIconName(int commandId)
{
    // The desktop's pictures for the common commands; the catalogue's own commands keep the
    // bundle's strip.
    switch (commandId) {
    case 57601: return QStringLiteral("document-open");
    case 57603: return QStringLiteral("document-save");
    case 57635: return QStringLiteral("edit-cut");
    case 57634: return QStringLiteral("edit-copy");
    case 57637: return QStringLiteral("edit-paste");
    case 57607: return QStringLiteral("document-print");
    case 57609: return QStringLiteral("document-print-preview");
    case 32787: return QStringLiteral("go-previous");
    case 57670: return QStringLiteral("help-browser");
    // Any other id gives an empty name, so themeIcon gives a null icon and the caller looks for
    // another picture.
    default: return {};
    }
}

QIcon themeIcon(int commandId)
{
    const QString name = themeIconName(commandId);
    if (name.isEmpty())
        return {};
    // Without a desktop session Qt names no theme, or only the bare "hicolor", which holds no
    // command pictures: the installed freedesktop theme stands in. Platforms without a desktop
    // theme (offscreen) search no system folder for themes: the XDG data folders are added.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QStringList paths = QIcon::themeSearchPaths();
        // With XDG_DATA_DIRS unset the two usual folders are tried; only folders that exist and
        // are not yet listed are added.
        const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
        for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!paths.contains(icons) && QFileInfo(icons).isDir())
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        // The theme is switched to Adwaita at most once, since afterwards the name is no longer
        // empty or "hicolor".
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon();
}

void CommandRouter::fillToolBar(QToolBar* toolbar, const Bundle& bundle, std::uint32_t toolbarId)
{
    toolbar->clear();
    // The list is reset so idle refreshes cover only this toolbar's buttons.
    m_toolbarActions.clear();
    const auto* resource = bundle.findToolbar(toolbarId);
    if (!resource)
        return;
    // A missing or unreadable strip leaves the buttons without pictures (their texts show). It is
    // read only for a button that has no other picture.
    std::optional<QPixmap> strip;
    // The strip is loaded at most once; a failed load stays as a null pixmap and is not retried.
    const auto stripCell = [&](const QRect& rect) {
        if (!strip)
            strip.emplace(QString::fromStdString(bundle.findToolbarImage(toolbarId)->string()));
        // The cell must lie wholly in the picture: cell 5 of width 16 spans x 80 to 95, so the
        // strip must be at least 96 wide.
        return !strip->isNull() && strip->rect().contains(rect) ? QIcon(strip->copy(rect)) : QIcon();
    };
    // `cell` counts every non-separator button, even those with another picture, so the strip
    // stays aligned with button order.
    int cell = 0;
    for (std::uint32_t button : resource->buttons) {
        if (button == 0) {
            toolbar->addSeparator();
            continue;
        }
        QAction* a = makeAction(static_cast<int>(button));
        const QRect rect(cell * resource->cellWidth, 0, resource->cellWidth, resource->cellHeight);
        // The picture comes from the theme first, then from commandIcon, and last from the
        // bundle's strip; with none the button shows its text.
        if (QIcon icon = themeIcon(static_cast<int>(button)); !icon.isNull())
            a->setIcon(icon);
        else if (QIcon own = commandIcon(static_cast<int>(button)); !own.isNull())
            a->setIcon(own);
        else if (QIcon fromStrip = stripCell(rect); !fromStrip.isNull())
            a->setIcon(fromStrip);
        ++cell;
        toolbar->addAction(a);
        m_toolbarActions.emplace_back(a);
    }
    // The buttons start with the current state instead of waiting for the next idle pass.
    updateToolBarActions();
}

void CommandRouter::attach(QWidget* window)
{
    // An action's shortcuts act only where it is added, so each action known so far is added to
    // the window.
    for (const auto& [id, action] : m_actions)
        window->addAction(action);
    // The application filter is installed on the first attach only; later attaches just change the
    // watched window.
    if (!m_window)
        QCoreApplication::instance()->installEventFilter(this);
    m_window = window;
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    // Qt offers every key to the focused widget as a shortcut override before it looks the key up
    // among the enabled shortcuts. A command's action keeps the state the menu or the toolbar gave
    // it last, and undo, for one, has no toolbar button: without this its key stayed dead after
    // the Edit menu had shown it disabled, and a key pressed before the next idle update reached
    // the focused list instead of its command.
    if (event->type() != QEvent::ShortcutOverride || !m_window)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Keys in other top-level windows are left alone.
    if (!widget || widget->window() != m_window)
        return false;
    // Each action bound to the key is refreshed before Qt matches it; returning false lets the
    // event go on.
    const QKeySequence pressed(static_cast<const QKeyEvent*>(event)->keyCombination());
    for (const auto& [id, action] : m_actions)
        if (action->shortcuts().contains(pressed))
            updateAction(action);
    return false;
}

bool CommandRouter::idle(int count)
{
    // Only an idle call with count 0 does work, and every call returns false.
    if (count > 0)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - m_lastIdleUpdate;
    // Refreshes are throttled: 30 ms after the last one, the timer is set for kIdleUpdatePeriod
    // less 30 ms, rounded up to whole milliseconds.
    if (since >= kIdleUpdatePeriod) {
        updateToolBarActions();
    } else if (!m_idleTimer.isActive()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(kIdleUpdatePeriod - since);
        m_idleTimer.start(left);
    }
    return false;
}

void CommandRouter::updateToolBarActions()
{
    // Stopping the timer drops any postponed refresh, and the new timestamp restarts the throttle.
    m_idleTimer.stop();
    m_lastIdleUpdate = std::chrono::steady_clock::now();
    // Entries that test null are skipped.
    for (const auto& a : m_toolbarActions)
        if (a)
            updateAction(a);
}

void CommandRouter::onAboutToBlock()
{
    // With no toolbar buttons there is nothing to refresh, so a blocking event loop costs nothing.
    if (!m_toolbarActions.empty())
        idle(0);
}

} // namespace kvo::ui
