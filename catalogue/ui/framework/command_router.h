// Commands by id, as the Windows frame routes them: one action per command id of the bundle's
// menus, toolbar and accelerators; a command runs the first handler along view, document, frame
// and application; its state (enabled, checked, text) comes from the first update handler along
// the same chain, a command with a handler but no update handler is enabled, and a command no
// target handles is disabled. Menus are updated as they open; toolbar actions when the program
// goes idle, at most every kIdleUpdatePeriod. Status prompts and tool tips come from the bundle's
// command prompts ("prompt\ntool tip").
#pragma once

#include "resources/resources.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QPixmap;
class QToolBar;
class QWidget;

namespace kvo::ui {

// What an update handler decides for one command (CCmdUI).
struct CommandUi {
    int id = 0;
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<QString> text;

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int check) { checked = check != 0; }
    void SetText(const QString& value) { text = value; }
};

// The command handlers of one target (a message map).
class CommandMap : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void on(int id, std::function<void()> handler);
    void onRange(int first, int last, std::function<void(int id)> handler);
    void onUpdate(int id, std::function<void(CommandUi&)> handler);
    void onUpdateRange(int first, int last, std::function<void(CommandUi&)> handler);

    // Runs the handler of the command; false when this map has none.
    bool run(int id) const;
    bool handles(int id) const;
    // Runs the update handler; false when this map has none.
    bool update(CommandUi& ui) const;

private:
    struct Range {
        int first, last;
        std::function<void(int)> handler;
    };
    struct UpdateRange {
        int first, last;
        std::function<void(CommandUi&)> handler;
    };
    std::vector<Range> m_handlers;
    std::vector<UpdateRange> m_updates;
};

enum class Route { View, Document, Frame, Application };

// The desktop theme's icon name for a common command (open, save, cut, copy, paste, print,
// preview, back, help), empty for the catalogue's own commands; themeIcon is that icon where the
// installed theme has it.
QString themeIconName(int commandId);
QIcon themeIcon(int commandId);

class CommandRouter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdleUpdatePeriod{100};

    explicit CommandRouter(QObject* parent = nullptr);
    ~CommandRouter() override;

    // The target at a place in the chain (null: none); the router does not own it.
    void setTarget(Route route, CommandMap* target);

    // Makes (or, after a language switch, renames) one action per command id of the menu, the
    // toolbar and the accelerator table: text from the menu, shortcuts from the accelerators,
    // status prompt and tool tip from the command prompts.
    void loadCommands(const vantor::resources::Bundle& bundle, std::uint32_t menuId, std::uint32_t toolbarId,
                      std::uint32_t acceleratorsId);
    // The action of the command, or null.
    QAction* action(int id) const;

    // Runs the command through the chain unless its state is disabled; false when it did not run.
    bool route(int id);
    // The command's state as the chain decides it now.
    CommandUi commandState(int id) const;
    // Applies the chain's state to the action.
    void updateAction(QAction* action) const;

    // Fills a menu bar with the bundle's menu; its pop-ups are updated as they open.
    void fillMenuBar(QMenuBar* bar, const vantor::resources::Bundle& bundle, std::uint32_t menuId);
    // A context menu: pop-up `index` of the menu, with actions of its own that route the same way,
    // updated as it opens. Null when the bundle has no such pop-up. The caller owns it.
    QMenu* contextMenu(const vantor::resources::Bundle& bundle, std::uint32_t menuId, int index, QWidget* parent);
    // Fills a toolbar with the bundle's toolbar: separators, and the buttons' actions with the
    // icon strip's cells in order.
    void fillToolBar(QToolBar* toolbar, const vantor::resources::Bundle& bundle, std::uint32_t toolbarId);

    // Puts every action on the window so that its shortcuts work wherever the focus is in it.
    // A key of the window brings the state of its commands up to date before the shortcut is
    // looked up: the key runs its command whenever the chain would run it now, whatever the menu
    // or the toolbar showed last (and not when the chain would refuse it).
    void attach(QWidget* window);

    // Idle processing: updates the toolbar actions unless they were updated less than the period
    // ago, in which case an update is due when the period ends. Returns false (no more idle work).
    bool idle(int count = 0);
    // Updates the toolbar actions now.
    void updateToolBarActions();
    // Makes idle() the idle handler PumpMessages runs (vantor::qtui), until this router goes.
    void installIdleHandler();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(int id);
    void onAboutToBlock();

    std::array<QPointer<CommandMap>, 4> m_targets;
    std::map<int, QAction*> m_actions;
    std::vector<QPointer<QAction>> m_toolbarActions;
    QPointer<QWidget> m_window; // the window the actions are on (attach)
    std::chrono::steady_clock::time_point m_lastIdleUpdate{};
    QTimer m_idleTimer;
    QMetaObject::Connection m_blockConnection;
    bool m_idleHandlerInstalled = false;
};

} // namespace kvo::ui
