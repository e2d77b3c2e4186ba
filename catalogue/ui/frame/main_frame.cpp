#include "frame/main_frame.h"
#include "frame/app_automation.h"

#include "frame/app_busy.h"
#include "framework/command_router.h"
#include "frame/document_services_qt.h"
#include "framework/fill_helpers.h"
#include "framework/formatted_message.h"
#include "framework/help_request.h"
#include "frame/kvo_app.h"
#include "lists/list_ctrl.h"
#include "frame/parts_view.h"
#include "pages/picklist_page.h"
#include "dialogs/progress_window.h"
#include "framework/qt_string.h"
#include "framework/resource_ids.h"
#include "dialogs/drive_market_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/splash_window.h"

#include "base/format.h"
#include "core/app_settings.h"
#include "core/archive.h"
#include "core/kvo_value_store_client.h"
#include "core/language_library.h"
#include "core/language_table.h"
#include "core/language_texts.h"
#include "core/parts_doc.h"
#include "core/pick_list.h"
#include "core/pick_list_file.h"
#include "core/settings.h"
#include "core/suite_context.h"
#include "messages/messages.h"
#include "qtui/dialog_font.h"
#include "qtui/help_service.h"
#include "qtui/raise_window.h"
#include "qtui/x11_windows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace kvo::ui {

namespace {

QRect screenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// A placement from the profile values, cut to the screen's size so that a damaged profile
// cannot make the window unusably large.
std::optional<QRect> profilePlacement(Edition edition, const QRect& screen)
{
    const int x = ProfileInt(edition, "x", -1), y = ProfileInt(edition, "y", -1);
    const int cx = ProfileInt(edition, "cx", -1), cy = ProfileInt(edition, "cy", -1);
    if (x < 0 || y < 0 || cx < 1 || cy <= 0)
        return std::nullopt;
    return QRect(std::min(x, screen.width()), std::min(y, screen.height()), std::min(cx, screen.width()),
                 std::min(cy, screen.height()));
}

constexpr int kStatusWidths[10] = {0, 60, 70, 180, 60, 225, 60, 33, 60, 70};
constexpr std::uint32_t kLabelStrings[10] = {0, 32770, 0, 0, 32771, 0, 32772, 0, 32774, 0};
constexpr int kHelpFinder = 0xE143, kHelp = 0xE146, kHelpIndex = 0xE142, kDefaultHelp = 0xE147;
constexpr int kAppAbout = 0xE140, kAppExit = 0xE141;
constexpr int kIdleMessage = 0xE001;
// The language box asks for the width of its longest name and never takes less than its chosen
// name needs, nor than this much: where a window is too narrow even for the smallest pictures (a
// screen narrower than the smallest window), the box gives way to the buttons.
constexpr int kNarrowestLanguageBox = 100;
// The toolbar's pictures: the style's size where the toolbar has room, else these, the smallest
// that of the first toolbars' bitmaps.
constexpr int kSmallerToolBarIcons[] = {20, 16};

// Neither maximised, full screen nor minimised: the state whose frame the minimum size counts.
bool normalState(Qt::WindowStates state)
{
    return !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// How often a hand-over that waits for a dialog to close looks again.
constexpr int kHandOverRetryMs = 100;

} // namespace

// --- Status-bar texts ---

std::string FormatYearAndVinPane(int modelYear, const std::string& vin)
{
    return (modelYear > 0 ? std::to_string(modelYear) + " " : std::string()) + vin;
}

std::string FormatGroupPane(const std::string& groupCode, const std::string& groupName)
{
    const std::string code = !groupCode.empty() && groupCode.front() == '0' ? groupCode.substr(1) : groupCode;
    return code + " " + groupName;
}

std::string FormatSectionPane(int section)
{
    return section >= 0 ? vantor::formatText("%04d", {section}) : std::string();
}

QRect CreationPlacement(Edition edition, int windowSizeMode, const QRect& screen)
{
    if (windowSizeMode == 1)
        return QRect(0, 0, 1024, 768);
    return StoredPlacement(edition, screen);
}

QRect StoredPlacement(Edition edition, const QRect& screen)
{
    if (const auto stored = profilePlacement(edition, screen))
        return *stored;
    return QRect(0, 0, screen.width(), screen.height());
}

// --- Construction and the window's parts ---

CMainFrame::CMainFrame(CKVOApp* app) : m_app(app), m_edition(app ? app->GetEdition() : Edition::First)
{
    setObjectName("mainFrame");
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_router = new CommandRouter(this);
    BuildCommands();
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { OnQueryEndSession(); });
}

// The document's frame: the wait cursor and progress window of the base, the view and state here.
class CMainFrame::DocumentFrame final : public DocumentFrameBase, public IDocumentViews {
public:
    explicit DocumentFrame(CMainFrame* frame) : DocumentFrameBase(frame), m_frame(frame) {}
    void ClearCurrentLine() override
    {
        if (CPartsView* view = m_frame->GetActiveView())
            view->illustrationPage()->ClearCurrentLine();
    }
    void UpdateAllViews(int hint, const CKVOTextline* object) override
    {
        if (CPartsView* view = m_frame->GetActiveView())
            view->OnUpdate(hint, object);
    }
    bool RecreateView(bool refresh) override { return m_frame->RecreateView(refresh); }
    void RestoreState(bool restore) override
    {
        if (restore)
            m_frame->RestoreState(true);
    }
    void UpdateStatusBar() override { m_frame->UpdateStatusBar(); }

private:
    CMainFrame* m_frame;
};

CMainFrame::~CMainFrame() = default;

IDocumentFrame* CMainFrame::documentFrame()
{
    if (!m_documentFrame)
        m_documentFrame = std::make_unique<DocumentFrame>(this);
    return m_documentFrame.get();
}

IDocumentViews* CMainFrame::documentViews()
{
    documentFrame();
    return m_documentFrame.get();
}

std::uint32_t CMainFrame::MenuId() const
{
    return m_edition == Edition::Second ? ids::kMainMenuSecond : ids::kMainMenuFirst;
}

bool CMainFrame::Create()
{
    const QRect place = CreationPlacement(m_edition, m_app ? m_app->GetWindowSizeMode() : -1, screenRect());
    // Created off the screen; the view puts the window in its place once the pages are built. The
    // minimum size waits for the frame (ApplyMinimumTrackingSize).
    setGeometry(place.translated(2000, 2000));
    ShowSplash(this, m_edition);
    BuildToolBar();
    BuildStatusBar();
    LoadMenu();
    SetTitle();
    m_router->attach(this);
    m_router->installIdleHandler();
    return true;
}

bool CMainFrame::CreateView()
{
    auto* view = new CPartsView(this, m_app);
    setCentralWidget(view);
    m_view = view;
    m_router->setTarget(Route::View, view->commands());
    FillLanguageBox(); // the catalogue is open now: the languages it lacks cannot be chosen
    view->OnInitialUpdate();
    return true;
}

void CMainFrame::BuildCommands()
{
    m_frameCommands = new CommandMap(this);
    m_router->setTarget(Route::Frame, m_frameCommands);
    m_frameCommands->on(ID_REMEMBER_STATE, [this] { SaveState(false); });
    m_frameCommands->onUpdate(ID_REMEMBER_STATE, [this](CommandUi& ui) {
        const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
        ui.Enable(doc && !doc->GetModelName().empty() && !doc->GetModelYearText().empty() &&
                  !doc->GetGroupName().empty() && !doc->GetGroupCode().empty() && !doc->GetSectionText2().empty());
    });
    m_frameCommands->on(ID_RESTORE_STATE, [this] {
        if (vantor::messages::messageBoxId(ids::kReturnToRememberedPlace, vantor::messages::Buttons::YesNo,
                                           vantor::messages::Icon::Question) == vantor::messages::Answer::Yes)
            RestoreState(false);
    });
    m_frameCommands->onUpdate(ID_RESTORE_STATE, [this](CommandUi& ui) { ui.Enable(m_remembered.has_value()); });
    const auto withCatalogue = [this](CommandUi& ui) {
        const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
        ui.Enable(doc && doc->GetCatalogueDatabase());
    };
    m_frameCommands->on(ID_DRIVE_MARKET, [this] { OnDriveMarket(); });
    m_frameCommands->onUpdate(ID_DRIVE_MARKET, withCatalogue);
    m_frameCommands->on(ID_SETTINGS, [this] { OnSettings(); });
    m_frameCommands->onUpdate(ID_SETTINGS, withCatalogue);
    const auto help = [](unsigned command) {
        return [command] {
            const std::filesystem::path file = HelpFileToShow();
            const bool html = vantor::qtui::isHtmlHelpName(file.filename().string());
            vantor::qtui::helpService()->show(
                CatalogueHelpRequest(file, html, html ? vantor::qtui::kHtmlHelpDisplayToc : command, 0));
        };
    };
    m_frameCommands->on(kHelpFinder, help(vantor::qtui::kHelpIndex));
    m_frameCommands->on(kDefaultHelp, help(vantor::qtui::kHelpIndex));
    m_frameCommands->on(kHelpIndex, help(vantor::qtui::kHelpIndex));
    m_frameCommands->on(kHelp, [this] {
        // The current page's help (its template's topic).
        if (m_view)
            if (CKVOPage* page = m_view->page(m_view->sheet()->activeIndex()))
                page->OnHelp();
    });
    m_appCommands = new CommandMap(this);
    m_router->setTarget(Route::Application, m_appCommands);
    m_appCommands->on(kAppAbout, [this] {
        if (m_app)
            m_app->OnAppAbout();
    });
    m_appCommands->on(kAppExit, [this] { close(); });
}

// --- Menu commands ---

void CMainFrame::OnDriveMarket()
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !doc->GetCatalogueDatabase())
        return;
    CDriveMarketDlg dialog(this);
    dialog.SetDocument(doc, doc->GetCatalogueDatabase());
    if (dialog.DoModal() != IDOK)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_view)
        m_view->vehiclePage()->querySiblings(QS_FILTER_CHANGED);
    QApplication::restoreOverrideCursor();
    if (m_view)
        m_view->FocusActivePage();
}

void CMainFrame::OnSettings()
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !doc->GetCatalogueDatabase())
        return;
    std::string stored = doc->GetPassword();
    if (!CheckAdminPassword(stored))
        return;
    doc->SetStoredPassword(stored);
    CSettingsDlg dialog(this);
    dialog.SetDocument(doc, doc->GetCatalogueDatabase());
    dialog.SetDmsCommand(GetRegistryString(vantor::HKEY_LOCAL_MACHINE, kFirstEditionSettingsKey, "DMS System"));
    dialog.SetContacts(m_app->GetDealerContact(), m_app->GetSupportContact());
    dialog.SetContactSaver([this](const Contact& dealer, const Contact& support) {
        m_app->SetDealerContact(dealer);
        m_app->SetSupportContact(support);
    });
    dialog.DoModal();
}

// --- Menu, toolbar and status bar ---

void CMainFrame::LoadMenu()
{
    const auto bundle = GetLanguageBundle();
    if (!bundle)
        return;
    m_router->loadCommands(
        *bundle, MenuId(), ids::toolbarId(m_edition == Edition::Second ? ids::Edition::Second : ids::Edition::First),
        ids::acceleratorsId(m_edition == Edition::Second ? ids::Edition::Second : ids::Edition::First));
    menuBar()->clear();
    m_router->fillMenuBar(menuBar(), *bundle, MenuId());
    if (QAction* filter = m_router->action(ID_VIEW_FILTER))
        filter->setCheckable(true);
}

namespace {

// Keeps a floating tool bar whole on its screen: no wider than the screen (the buttons that do not
// fit go behind the bar's extension button, as on a docked bar that is too short) and moved back
// within the screen's edges after it was torn off, dragged or resized. Docked, the bar is left as
// its dock lays it out.
class FloatingToolBarGuard final : public QObject {
public:
    explicit FloatingToolBarGuard(QToolBar* bar) : QObject(bar), m_bar(bar)
    {
        bar->installEventFilter(this);
        connect(bar, &QToolBar::topLevelChanged, this, [this](bool floating) {
            if (!floating)
                m_bar->setMaximumWidth(QWIDGETSIZE_MAX);
            fitLater();
        });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize ||
            type == QEvent::MouseButtonRelease)
            fitLater();
        return false;
    }

private:
    void fitLater()
    {
        if (m_fitQueued)
            return;
        m_fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fitQueued = false;
            fit();
        });
    }

    void fit()
    {
        if (!m_bar->isFloating() || !m_bar->isVisible() || !m_bar->screen())
            return;
        // Not while a drag carries the bar: the button is still down.
        if (QApplication::mouseButtons() != Qt::NoButton)
            return;
        const QRect screen = m_bar->screen()->availableGeometry();
        const QRect frame = m_bar->frameGeometry();
        const int frameExtra = frame.width() - m_bar->width();
        const int widest = screen.width() - frameExtra;
        if (m_bar->maximumWidth() != widest)
            m_bar->setMaximumWidth(widest);
        if (m_bar->width() > widest)
            m_bar->resize(widest, m_bar->height());
        QRect placed = m_bar->frameGeometry();
        placed.moveLeft(
            std::clamp(placed.left(), screen.left(), std::max(screen.left(), screen.right() - placed.width() + 1)));
        placed.moveTop(
            std::clamp(placed.top(), screen.top(), std::max(screen.top(), screen.bottom() - placed.height() + 1)));
        if (placed.topLeft() != m_bar->frameGeometry().topLeft())
            m_bar->move(placed.topLeft());
    }

    QToolBar* m_bar;
    bool m_fitQueued = false;
};

} // namespace

void CMainFrame::BuildToolBar()
{
    const auto bundle = GetLanguageBundle();
    if (!m_toolbar) {
        m_toolbar = new QToolBar(this);
        m_toolbar->setObjectName("toolBar");
        // The bar can be dragged off to float, and docks again at the top, the one side the
        // frame offers it.
        m_toolbar->setMovable(true);
        m_toolbar->setFloatable(true);
        m_toolbar->setAllowedAreas(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, m_toolbar);
        new FloatingToolBarGuard(m_toolbar);
    }
    // The box and its action outlive every rebuild of the toolbar: a language switch starts from
    // the box's own signal, so the box must still be there when that signal returns.
    if (!m_languageBox) {
        m_languageBox = new QComboBox;
        m_languageBox->setObjectName("languageBox");
        m_languageBox->setProperty("controlId", ID_LANGUAGE_BOX);
        m_languageBox->setMinimumWidth(kNarrowestLanguageBox);
        m_languageBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_languageAction = new QWidgetAction(this);
        m_languageAction->setDefaultWidget(m_languageBox);
        // The switch empties and fills the box again: it runs once the box's signal has returned.
        connect(
            m_languageBox, &QComboBox::activated, this, [this](int) { OnLanguageSelChange(); }, Qt::QueuedConnection);
        connect(m_languageBox, &QComboBox::currentIndexChanged, this, [this] { FitToolBar(); });
        connect(m_toolbar, &QToolBar::topLevelChanged, this, [this] { FitToolBar(); });
    }
    m_toolbar->clear();
    const auto edition = m_edition == Edition::Second ? ids::Edition::Second : ids::Edition::First;
    if (bundle) {
        m_router->loadCommands(*bundle, MenuId(), ids::toolbarId(edition), ids::acceleratorsId(edition));
        m_router->fillToolBar(m_toolbar, *bundle, ids::toolbarId(edition));
    }
    m_languageBox->setFont(vantor::qtui::windowsFont(LoadString(ids::kWindowFontFace), -14, 400));
    // The box takes the place of button 32799; a toolbar without that button gets it at its end.
    QAction* placeholder = nullptr;
    for (QAction* action : m_toolbar->actions())
        if (action->data().toInt() == ids::kLanguageBoxPlaceholder)
            placeholder = action;
    if (placeholder) {
        m_toolbar->insertAction(placeholder, m_languageAction);
        m_toolbar->removeAction(placeholder);
    } else {
        m_toolbar->addAction(m_languageAction);
    }
    // Taken out of the cleared toolbar, the box was hidden; it comes back with its action.
    m_languageBox->setVisible(true);
    // A button shown or hidden later (the host's Hide button) changes the room the box has.
    for (QAction* action : m_toolbar->actions())
        connect(action, &QAction::visibleChanged, this, &CMainFrame::FitToolBar,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    FillLanguageBox();
    if (QAction* filter = m_router->action(ID_VIEW_FILTER))
        filter->setCheckable(true);
}

void CMainFrame::FillLanguageBox()
{
    const QSignalBlocker quiet(m_languageBox);
    const int selected = m_languageBox->currentIndex();
    FillLanguageCombo(m_languageBox);
    // Names of languages whose texts the open catalogue lacks are shown but cannot be chosen.
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    CCatalogueDatabase* catalogue = doc ? doc->GetCatalogueDatabase() : nullptr;
    auto* model = qobject_cast<QStandardItemModel*>(m_languageBox->model());
    if (catalogue && !catalogue->GetPath().empty() && model)
        for (int index = 0; index < m_languageBox->count(); ++index)
            if (QStandardItem* item = model->item(index))
                item->setEnabled(catalogue->HoldsLanguage(catalogue->GetPath(), LanguageDbNumber(index)));
    if (selected >= 0)
        m_languageBox->setCurrentIndex(selected);
    // The box takes the width of its longest name where the toolbar has room (AdjustToContents),
    // and at least its chosen name's (FitToolBar). Its list shows the names whole.
    int widest = 0;
    for (int i = 0; i < m_languageBox->count(); ++i)
        widest = std::max(widest, LanguageBoxWidth(m_languageBox->itemText(i)));
    m_languageBox->view()->setMinimumWidth(widest);
    FitToolBar();
}

int CMainFrame::LanguageBoxWidth(const QString& name) const
{
    const QFontMetrics metrics(m_languageBox->font());
    QStyleOptionComboBox option;
    option.initFrom(m_languageBox);
    return m_languageBox->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(metrics.horizontalAdvance(name), metrics.height()),
                           m_languageBox)
        .width();
}

// The language box shows its chosen name whole, and no button goes behind the toolbar's extension:
// where the docked toolbar lacks the room for both with the style's pictures (an 800-pixel window
// with the longest English names, the host's Hide button shown), its buttons take smaller ones.
void CMainFrame::FitToolBar()
{
    if (!m_toolbar || !m_languageBox)
        return;
    const int shown = std::max(kNarrowestLanguageBox, LanguageBoxWidth(m_languageBox->currentText()));
    const int standard = style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, m_toolbar);
    const int current = m_toolbar->iconSize().width();
    // The toolbar's length with pictures of `icons` pixels, laid out as its layout does: the shown
    // items one after the other, the box as wide as its chosen name needs, a button as wide as now
    // with its picture's difference (the style draws the same frame round any picture).
    QStyleOptionToolBar option;
    option.initFrom(m_toolbar);
    const int handle =
        m_toolbar->isMovable() ? style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, &option, m_toolbar) : 0;
    const QMargins margins = m_toolbar->layout()->contentsMargins();
    const int spacing = m_toolbar->layout()->spacing();
    const auto length = [&](int icons) {
        int total = handle + margins.left() + margins.right();
        int items = 0;
        for (QAction* action : m_toolbar->actions()) {
            const QWidget* item = action->isVisible() ? m_toolbar->widgetForAction(action) : nullptr;
            if (!item)
                continue;
            int width = item->sizeHint().width();
            if (item == m_languageBox)
                width = shown;
            else if (qobject_cast<const QToolButton*>(item))
                width += icons - current;
            total += width + (items++ > 0 ? spacing : 0);
        }
        return total;
    };
    int icons = standard;
    for (int smaller : kSmallerToolBarIcons)
        if (!m_toolbar->isFloating() && length(icons) > width() && smaller < icons)
            icons = smaller;
    const bool fits = m_toolbar->isFloating() || length(icons) <= width();
    if (icons != current)
        m_toolbar->setIconSize(QSize(icons, icons));
    m_languageBox->setMinimumWidth(fits ? shown : kNarrowestLanguageBox);
}

namespace {

// The model, year, group and section panes: their full width where the window has room, narrower
// (their text cut) where it has not, so that the labels and the filter pane stay on the window.
bool isValuePane(int index)
{
    return index == 2 || index == 3 || index == 5 || index == 7;
}

void setValuePaneWidth(QLabel* pane, int width)
{
    constexpr int kNarrowestValuePane = 24;
    pane->setMaximumWidth(width);
    pane->setMinimumWidth(std::min(width, kNarrowestValuePane));
    pane->setSizePolicy(QSizePolicy::Preferred, pane->sizePolicy().verticalPolicy());
}

} // namespace

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 10; ++i) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString("pane%1").arg(i));
        const bool label = kLabelStrings[i] != 0 || i == 0;
        pane->setFrameStyle(label ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
        if (i == 0) {
            pane->setEnabled(false);
            pane->setText(toQt(LoadString(kIdleMessage)));
            // The message gives way first when the window is narrow.
            pane->setSizePolicy(QSizePolicy::Ignored, pane->sizePolicy().verticalPolicy());
            bar->addWidget(pane, 1);
        } else if (isValuePane(i)) {
            setValuePaneWidth(pane, kStatusWidths[i]);
            bar->addPermanentWidget(pane);
        } else {
            pane->setFixedWidth(kStatusWidths[i]);
            if (kLabelStrings[i] != 0)
                pane->setText(toQt(LoadString(kLabelStrings[i])));
            bar->addPermanentWidget(pane);
        }
        m_panes[static_cast<std::size_t>(i)] = pane;
    }
    m_panes[9]->setText(toQt(LoadString(ids::kFilterOff)));
}

void CMainFrame::UpdateStatusBar()
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !m_panes[0])
        return;
    if (m_statusFontCode != doc->GetLanguageCode() || m_statusFontCode.empty()) {
        m_statusFontCode = doc->GetLanguageCode();
        statusBar()->setFont(vantor::qtui::windowsFont(LoadString(ids::kWindowFontFace), 16, 700));
    }
    const QFontMetrics metrics(statusBar()->font());
    const auto sizeToText = [&](int index, const std::string& text) {
        QLabel* pane = m_panes[static_cast<std::size_t>(index)];
        pane->setText(toQt(text));
        pane->setFixedWidth(metrics.horizontalAdvance(pane->text()) + 2 * pane->frameWidth() + 4);
    };
    for (int i : {1, 4, 6, 8})
        sizeToText(i, LoadString(kLabelStrings[i]));
    // The value panes keep their widths, and grow where a value would be cut.
    const auto atLeastItsWidth = [&](int index, const std::string& text) {
        QLabel* pane = m_panes[static_cast<std::size_t>(index)];
        pane->setText(toQt(text));
        const int needed = metrics.horizontalAdvance(pane->text()) + 2 * pane->frameWidth() + 4;
        setValuePaneWidth(pane, std::max(kStatusWidths[index], needed));
    };
    atLeastItsWidth(2, doc->GetModelName());
    atLeastItsWidth(3, FormatYearAndVinPane(doc->GetModelYear(), doc->GetVin()));
    atLeastItsWidth(5, FormatGroupPane(doc->GetGroupCode(), doc->GetGroupName()));
    atLeastItsWidth(7, FormatSectionPane(doc->GetSection()));
    sizeToText(9, LoadString((doc->GetFilterSwitch() != 0) ? ids::kFilterOn : ids::kFilterOff));
}

// --- Title and vehicle filter ---

void CMainFrame::SetVehicleFilter(bool on)
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !doc->GetCatalogueDatabase())
        return;
    doc->SetFilterSwitch(on ? 1 : 0);
    if (QAction* filter = m_router->action(ID_VIEW_FILTER)) {
        filter->setCheckable(true);
        filter->setChecked(on);
    }
    UpdateStatusBar();
    doc->GetCatalogueDatabase()->m_filterOn = on ? 1 : 0;
}

void CMainFrame::SetTitle()
{
    if (!m_app)
        return;
    const std::string title = LoadString(m_app->GetTitleId());
    setWindowTitle(toQt(title));
    // A message box without a caption of its own is titled in the running language too.
    vantor::messages::setProgramTitle(title);
}

// --- Language ---

bool CMainFrame::SelectLanguage(const std::string& code, bool quiet)
{
    int index = 0;
    if (code.size() == 3) {
        index = LanguageIndexFromCode(code);
        // A code the table does not hold would switch to no language at all: refused.
        if (index < 0)
            return false;
    }
    if (!quiet)
        PublishLanguage(code.size() == 3 ? code : std::string());
    if (m_languageBox) {
        const QSignalBlocker silent(m_languageBox);
        m_languageBox->setCurrentIndex(index);
    }
    FitToolBar();
    OnLanguageSelChange();
    return true;
}

void CMainFrame::PublishLanguage(const std::string& code)
{
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    if (!client || !client->IsConnected())
        return;
    // Our own write must not come back to us as a change.
    client->RemoveAdvise("NavCurrentLanguage");
    client->PutString(code, "NavCurrentLanguage");
    client->SetupAdvise("NavCurrentLanguage", kCatalogueAdviseFlags);
}

void CMainFrame::OnLanguageSelChange()
{
    if (!m_languageBox || m_languageChangeRunning)
        return;
    if (IsAppBusy()) {
        // A search or listing pumps messages: its page must not be replaced under it.
        QPointer<CMainFrame> self(this);
        RunWhenNotBusy([self] {
            if (self)
                self->OnLanguageSelChange();
        });
        return;
    }
    if (m_languageBox->view() && m_languageBox->view()->isVisible())
        return; // the list is open: the choice is made when it closes with a new selection
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    const int sel = m_languageBox->currentIndex();
    if (!doc || doc->GetLanguageIndex() == sel || sel < 0)
        return;
    SwitchLanguageTo(sel);
}

// Switches the document to the box's language and rebuilds what shows language texts; the box
// always ends showing the language the document really has.
void CMainFrame::SwitchLanguageTo(int index)
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc)
        return;
    m_languageChangeRunning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CPartsView* viewBefore = m_view;
    const bool switched = doc->SwitchLanguage(index, true);
    // A refused language changed nothing; a reopen that failed went back to the previous one,
    // which the settings still name and the box shows again.
    if (switched || m_view != viewBefore) {
        if (m_view)
            m_view->vehiclePage()->querySiblings(QS_RELOAD);
        if (switched)
            doc->SaveRegionalSettings();
        FillLanguageBox();
        SetTitle();
    }
    {
        const QSignalBlocker silent(m_languageBox);
        m_languageBox->setCurrentIndex(doc->GetLanguageIndex());
    }
    FitToolBar();
    m_panes[0]->setText(toQt(LoadString(kIdleMessage)));
    if (m_view)
        m_view->FocusActivePage();
    QApplication::restoreOverrideCursor();
    m_languageChangeRunning = false;
}

// --- The view and its remembered state ---

std::string CMainFrame::MenuItemText(int id) const
{
    const QAction* action = m_router->action(id);
    return action ? action->text().toStdString() : std::string();
}

// A language switch builds a new view: the pages' templates come from the language's bundle.
bool CMainFrame::RecreateView(bool keepState)
{
    if (!m_view)
        return false;
    CPartsView* old = m_view;
    const int pageIndex = old->sheet()->activeIndex();
    auto* view = new CPartsView(this, m_app);
    view->sheet()->querySiblings(QS_VEHICLE_RESET, 1L);
    if (keepState)
        SaveState(true);
    view->hide();
    // The old view goes once no handler of it can be running any more.
    takeCentralWidget();
    old->hide();
    old->deleteLater();
    m_view = view;
    setCentralWidget(view);
    m_router->setTarget(Route::View, view->commands());
    view->OnInitialUpdate();
    BuildToolBar();
    LoadMenu();
    view->show();
    view->sheet()->setActivePage(pageIndex);
    return true;
}

// The place, the page, the vehicle-memory texts and the pick list, as bytes: the temporary copy
// carries them across a language switch, the remembered one until the user returns to it.
bool CMainFrame::SaveState(bool temporary)
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    if (!doc || !m_view)
        return false;
    CArchive archive;
    doc->Serialize(archive);
    archive << m_view->BuildVehicleCaption();
    archive << static_cast<std::int32_t>(m_view->sheet()->activeIndex());
    for (int id = ID_VEHICLE_MEMORY_1; id < ID_VEHICLE_MEMORY_1 + 4; ++id)
        archive << MenuItemText(id);
    std::string state = archive.GetBuffer();
    state += BuildPickListFile(m_app->GetPickList(), doc->GetLanguageCode());
    (temporary ? m_temporary : m_remembered) = std::move(state);
    return true;
}

bool CMainFrame::RestoreState(bool temporary)
{
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    std::optional<std::string>& state = temporary ? m_temporary : m_remembered;
    if (!doc || !doc->GetCatalogueDatabase() || !state || !m_view)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string bytes = *state;
    if (temporary)
        state.reset();
    const int oldLanguage = doc->GetLanguageIndex();
    CArchive archive(bytes);
    std::string caption;
    std::int32_t pageIndex = 0;
    std::array<std::string, 4> texts;
    bool complete = true;
    try {
        doc->Serialize(archive);
        archive >> caption >> pageIndex;
        for (auto& text : texts)
            archive >> text;
    } catch (const std::exception&) {
        complete = false;
    }
    if (!complete) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    const std::string pickFile = bytes.substr(bytes.size() - archive.Remaining());
    if (!temporary && doc->GetLanguageIndex() != oldLanguage) {
        doc->SwitchLanguage(doc->GetLanguageIndex(), true);
        m_view->vehiclePage()->querySiblings(QS_RELOAD);
        doc->SaveRegionalSettings();
        SelectLanguage(doc->GetLanguageCode(), false);
    }
    CCatalogueDatabase* catalogue = doc->GetCatalogueDatabase();
    catalogue->SetDriveFilter(doc->GetDrive());
    catalogue->SetMarketFilter(static_cast<short>(doc->GetMarketId()));
    catalogue->SetEngineFilter(doc->GetEngineCode());
    catalogue->SetGearboxFilter(doc->GetGearboxCode());
    catalogue->SetBodyStyleFilter(doc->GetBodyStyles());
    SetVehicleFilter((doc->GetFilterSwitch() != 0));
    SetProgressPos(92);

    m_view->sheet()->setActivePage(pageIndex);
    CPartsPageVehicle* vehicle = m_view->vehiclePage();
    vehicle->SetChangeConfirmed(true);
    vehicle->querySiblings(QS_GOTO_PART_LOCATION, caption);
    vehicle->SetChangeConfirmed(false);
    for (int i = 0; i < 4; ++i)
        if (QAction* action = m_router->action(ID_VEHICLE_MEMORY_1 + i))
            action->setText(toQt(texts[static_cast<std::size_t>(i)]));

    // Through the pick-list page, so that every page shows the restored list; the lines are read
    // again from the catalogue, in the language it is open in now.
    CPartsPagePickList* pickPage = m_view->pickListPage();
    pickPage->ClearPickList();
    SetProgressPos(94);
    pickPage->ReadPickListFile(pickFile);
    m_view->illustrationPage()->RefreshPickPane();
    SetProgressPos(97);
    QApplication::restoreOverrideCursor();
    return true;
}

// --- Placement and closing ---

void CMainFrame::RestoreWindowPosition()
{
    PlaceFrame(StoredPlacement(m_edition, screenRect()));
}

void CMainFrame::PlaceFrame(const QRect& frame)
{
    m_framePlace = frame;
    ApplyFramePlace();
}

// The placement is the window's outer rectangle, its frame included, as the profile keeps it. The
// frame's size is known only once a window manager has framed the window: until then the window
// gets the whole rectangle, and it is fitted again when the frame appears (FollowFrame), however
// late that is.
// Where no window manager will frame it, the window is put in its place at once: nothing else
// would move it from where it was built, off the screen.
void CMainFrame::ApplyFramePlace()
{
    if (!m_framePlace || isMaximized() || isMinimized() || isFullScreen())
        return;
    const QRect frame = *m_framePlace;
    // The place is kept: should a window manager start later and frame the window, the frame is
    // put on it as on a window framed at once.
    if (!WindowManagerFrames()) {
        PlaceUnframed(frame);
        return;
    }
    // Borders no frame has tell nothing of the frame: the place waits for the manager's own.
    const std::optional<QMargins> known = FrameMargins();
    if (!known)
        return;
    const QMargins margins = *known;
    m_placedMargins = margins;
    FitMinimumToFrame();
    if (margins.isNull()) {
        // Not framed yet: the window manager is asked to put the frame's corner on the place's.
        resize(std::max(1, frame.width()), std::max(1, frame.height()));
        if (QWindow* handle = windowHandle())
            handle->setFramePosition(frame.topLeft());
        else
            move(frame.topLeft());
        // A manager that announces itself but has not framed the window shortly after it was shown
        // may never: the window is placed as an unframed one, and fitted again should a frame come.
        QTimer::singleShot(kFrameWaitMs, this, [this] {
            if (m_framePlace && isVisible() && windowHandle() && windowHandle()->frameMargins().isNull() &&
                !isMaximized() && !isMinimized() && !isFullScreen())
                PlaceUnframed(*m_framePlace);
        });
        return;
    }
    m_unframed = false;
    // Framed: the client area goes inside the frame's borders, in one request that names the client
    // area's own place. A resize followed by a move of the frame's corner can leave the move undone:
    // openbox takes a move that would put the client where it already lies for a program confusing
    // the two, and ignores it.
    setGeometry(frame.left() + margins.left(), frame.top() + margins.top(),
                std::max(1, frame.width() - margins.left() - margins.right()),
                std::max(1, frame.height() - margins.top() - margins.bottom()));
    // The frame can still change just after: a window manager restoring a window it showed
    // maximised tells the restored size before it gives the frame its borders back. The place is
    // kept, and fitted again to a frame that changes, until the frame has settled; from then on it
    // is the window's own, whatever the user does with it.
    if (!m_frameSettling) {
        m_frameSettling = true;
        QTimer::singleShot(kFrameWaitMs, this, [this] {
            m_frameSettling = false;
            FitMinimumToFrame();
            if (m_framePlace && FrameMargins() != m_placedMargins)
                ApplyFramePlace();
            else
                m_framePlace.reset();
        });
    }
}

bool CMainFrame::WindowManagerFrames() const
{
    // Only on X can a program run without a window manager; elsewhere the platform frames windows
    // (or, offscreen, has no frames at all and places a window where it is told).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return vantor::qtui::x11::windowManagerRunning();
}

void CMainFrame::PlaceUnframed(const QRect& frame)
{
    // The widget's own geometry, which show() hands to the native window: a frame position set on
    // the native window alone would be overwritten by the widget's place off the screen.
    setGeometry(frame.x(), frame.y(), std::max(1, frame.width()), std::max(1, frame.height()));
    m_placedMargins = QMargins();
    m_unframed = true;
    FitMinimumToFrame();
}

// The smallest window is 800 x 600 with its frame, or the screen's work area where that is smaller:
// on a screen of that size the caption, the borders and the status bar all lie on the screen, and a
// maximised window, which is the work area, is never pushed past it. Qt's minimum counts the client
// area alone. The minimum goes no higher than `ceiling`.
void CMainFrame::ApplyMinimumTrackingSize(const QMargins& frameMargins, const QSize& ceiling)
{
    QSize frame = kMinimumFrameSize;
    if (const QScreen* where = screen())
        frame = frame.boundedTo(where->availableGeometry().size());
    // In 64 bits: two sides of the largest int together do not overflow.
    const auto inside = [](int whole, int before, int after) {
        return static_cast<int>(std::max<std::int64_t>(1, std::int64_t{whole} - before - after));
    };
    setMinimumSize(std::min(ceiling.width(), inside(frame.width(), frameMargins.left(), frameMargins.right())),
                   std::min(ceiling.height(), inside(frame.height(), frameMargins.top(), frameMargins.bottom())));
    // The window manager learns of it now: a change made outside the handling of a window-system
    // event (a frame that held for a while) would otherwise wait for the next one.
    vantor::qtui::x11::flush();
}

// Any client may write a window's _NET_FRAME_EXTENTS, which Qt reads as the frame's borders. A side
// below zero, or two opposite sides together wider than a quarter of the screen, is no frame's:
// such borders are left aside, as if the property had not changed, rather than followed off the
// screen.
std::optional<QMargins> CMainFrame::FrameMargins() const
{
    const QWindow* window = windowHandle();
    if (!window)
        return QMargins();
    const QMargins margins = window->frameMargins();
    const QScreen* where = screen();
    const QSize area = where ? where->geometry().size() : kMinimumFrameSize;
    const std::int64_t across = std::int64_t{margins.left()} + margins.right();
    const std::int64_t down = std::int64_t{margins.top()} + margins.bottom();
    if (margins.left() < 0 || margins.right() < 0 || margins.top() < 0 || margins.bottom() < 0 ||
        across * 4 > area.width() || down * 4 > area.height())
        return std::nullopt;
    return margins;
}

// The minimum is the normal window's: it counts the frame a window manager draws around the window
// while it is neither maximised, full screen nor minimised. It is set once that frame is known (a
// window manager has framed the window, or it was found to have none) and follows it from then on.
// Until then the window has no minimum: one counted without the frame would make a window shown
// maximised on a screen of the minimum's size taller than the screen, its status bar below the edge.
// A maximised window's frame is thinner (openbox draws no borders): a minimum raised to the
// maximised client's size while the window still had its normal size would resize it, and the
// resize takes it out of the maximised state. A manager restoring a window tells the new state
// before it gives the frame its borders back, so each side of the frame counts at its widest: a
// minimum left at the maximised client's size would push the restored frame off the screen.
// Since each side only widens, a frame seen while maximised can lower the minimum, never raise it:
// a window that started maximised with no frame (its minimum the whole screen) and was framed late
// gets a minimum that lets its client fit below the caption.
// A normal window's frame that stays narrower than the widest seen (a theme with thinner borders,
// or another client's borders that the manager wrote over) is taken as the normal frame once it
// has held for the frame's settling time: a restore's borders come back well before that. The
// minimum it raises does not grow the window past its size: borders narrower than the manager's
// own, written by another client, would otherwise leave a window whose frame reaches off the screen
// once the manager's borders come back.
void CMainFrame::FitMinimumToFrame()
{
    const bool normal = normalState(windowState());
    if (!normal && !m_normalFrame)
        return;
    const std::optional<QMargins> known = FrameMargins();
    if (!known || (known->isNull() && !m_unframed))
        return;
    const QMargins margins = *known;
    const QMargins normalFrame = m_normalFrame.value_or(margins);
    const QMargins widest(std::max(normalFrame.left(), margins.left()), std::max(normalFrame.top(), margins.top()),
                          std::max(normalFrame.right(), margins.right()),
                          std::max(normalFrame.bottom(), margins.bottom()));
    if (m_normalFrame != widest) {
        m_normalFrame = widest;
        ApplyMinimumTrackingSize(widest);
    }
    if (normal && margins != widest && m_narrowerFrame != margins) {
        m_narrowerFrame = margins;
        QTimer::singleShot(kFrameWaitMs, this, [this, margins] {
            if (m_narrowerFrame != margins)
                return;
            m_narrowerFrame.reset();
            if (normalState(windowState()) && FrameMargins() == margins && m_normalFrame != margins) {
                m_normalFrame = margins;
                ApplyMinimumTrackingSize(margins, size());
            }
        });
    }
}

void CMainFrame::FollowFrame()
{
    FitMinimumToFrame();
    if (m_framePlace && windowHandle() && FrameMargins() != m_placedMargins)
        ApplyFramePlace();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FollowFrame();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FollowFrame();
    FitToolBar();
}

// A window manager that frames the window late (it was busy, or started after the program) leaves
// the window where it is, its frame around it: no move or resize tells of the frame, only the
// frame's extents do. The frame is read once Qt has taken the change in.
bool CMainFrame::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (vantor::qtui::x11::isFrameExtentsChange(eventType.constData(), message,
                                                static_cast<vantor::qtui::x11::WindowId>(internalWinId())))
        QMetaObject::invokeMethod(this, &CMainFrame::FollowFrame, Qt::QueuedConnection);
    return QMainWindow::nativeEvent(eventType, message, result);
}

void CMainFrame::SavePlacement()
{
    WriteProfileInt(m_edition, "Max", isMaximized() ? 1 : 0);
    if (isMinimized() || isMaximized())
        return;
    // The frame as the manager draws it: borders no frame has count as the normal frame's.
    const QRect place = geometry().marginsAdded(FrameMargins().value_or(m_normalFrame.value_or(QMargins())));
    WriteProfileInt(m_edition, "x", std::max(0, place.x()));
    WriteProfileInt(m_edition, "y", std::max(0, place.y()));
    WriteProfileInt(m_edition, "cx", place.width());
    WriteProfileInt(m_edition, "cy", place.height());
}

void CMainFrame::OnQueryEndSession()
{
    m_shuttingDown = true;
    if (CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr)
        client->MarkBroken();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (IsAppBusy()) {
        vantor::messages::beep(vantor::messages::Beep::Ok);
        vantor::messages::messageBoxId(ids::kWaitForSearch);
        event->ignore();
        return;
    }
    if (m_view && !m_view->OnClosing()) {
        event->ignore();
        return;
    }
    SavePlacement();
    LeaveValueStore();
    event->accept();
}

void CMainFrame::LeaveValueStore()
{
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    if (m_shuttingDown || !client)
        return;
    client->PutAppBool(false, "About", "AppReady");
    client->PutAppBool(false, "About", "Running");
    client->PutAppLong(0, "About", "Hwnd");
    // Another program may have taken the focus since: its announcement stays.
    if (client->GetString("Wexo", "Action", "AppInFocus") == client->GetAppKey())
        client->PutString("", "Wexo", "Action", "AppInFocus");
    client->EndPartNumberRequests();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FitMinimumToFrame();
    if (event->type() == QEvent::ActivationChange && m_view)
        m_view->OnFrameActivate(isActiveWindow());
}

// The suite host.

// --- Automation interface ---

bool CMainFrame::IsFirstEdition() const
{
    return m_edition == Edition::First;
}

bool CMainFrame::IsAutomationStart() const
{
    return m_app && m_app->StartedForAutomation();
}

std::int32_t CMainFrame::GetMainHwnd()
{
    // The top-level window's native id (the X11 window on xcb); made now when it does not exist.
    return static_cast<std::int32_t>(winId());
}

std::string CMainFrame::GetAppDirectory()
{
    return kvo::ui::GetAppDirectory().string();
}

std::string CMainFrame::GetAppName()
{
    return m_app ? m_app->GetAppName() : std::string(Traits(m_edition).name);
}

std::string CMainFrame::GetResourceString(int id)
{
    return LoadString(static_cast<std::uint32_t>(id));
}

std::string CMainFrame::GetRegistryVersion()
{
    return GetRegistryString(vantor::HKEY_LOCAL_MACHINE, Traits(m_edition).settingsKey, "Version");
}

std::string CMainFrame::GetLanguageCode()
{
    const CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    return doc ? doc->GetLanguageCode() : std::string();
}

bool CMainFrame::SetLanguage(const std::string& code)
{
    // Only one of the table's codes switches: the toolbar leaves the empty text in the store, and
    // an empty or unknown code would otherwise become the first language and be saved.
    if (LanguageIndexFromCode(code) < 0)
        return false;
    // The store waits for this event's end: the switch (which may show windows) runs afterwards,
    // and not before a long operation that pumps messages has finished. Events that come faster
    // than the switches run are folded into one switch to the latest language.
    const bool queued = m_pendingLanguage.has_value();
    m_pendingLanguage = code;
    if (queued)
        return true;
    // The window in front now, another program's too (the toolbar's, a host's), is given back the
    // front after the switch, which hides and rebuilds this program's windows.
    m_foregroundBeforeLanguage = QApplication::activeWindow();
    m_activeWindowBeforeLanguage = vantor::qtui::x11::activeWindow();
    QPointer<CMainFrame> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            RunWhenNotBusy([self] {
                CMainFrame* frame = self.data();
                if (frame)
                    frame->SwitchToPendingLanguage();
            });
        },
        Qt::QueuedConnection);
    return true;
}

// Only the last of several language requests that came in meanwhile is carried out, and the
// window that had the focus before keeps it.
void CMainFrame::SwitchToPendingLanguage()
{
    if (!m_pendingLanguage)
        return;
    const std::string latest = *m_pendingLanguage;
    m_pendingLanguage.reset();
    SelectLanguage(latest, true);
    GiveBackForeground();
}

void CMainFrame::GiveBackForeground()
{
    namespace x11 = vantor::qtui::x11;
    const std::optional<x11::WindowId> before = std::exchange(m_activeWindowBeforeLanguage, std::nullopt);
    const QPointer<QWidget> ownBefore = std::exchange(m_foregroundBeforeLanguage, nullptr);
    // Through the window manager, which alone can activate another program's window.
    if (before && x11::windowExists(*before)) {
        if (x11::activeWindow() != before)
            x11::restoreAndRaise(*before, static_cast<x11::WindowId>(winId()));
        return;
    }
    // This program's window that was in front may have been rebuilt under a new X window, or no
    // manager runs: Qt raises and activates it.
    if (QWidget* front = ownBefore.data(); front && front != QApplication::activeWindow()) {
        vantor::qtui::raiseWindow(*front);
        front->activateWindow();
    }
}

// The value store's "NavModel", "NavYear", "NavServCat" and "NavGotoSC" run the automation
// object's members.
void CMainFrame::SetModel(const std::string& model)
{
    if (m_app)
        CAppAutomation(*m_app).SetModel(model);
}

void CMainFrame::SetYear(std::int16_t year)
{
    if (m_app)
        CAppAutomation(*m_app).SetYear(year);
}

std::int16_t CMainFrame::SetServcat(const std::string& category)
{
    return m_app ? CAppAutomation(*m_app).SetServcat(category) : 0;
}

void CMainFrame::Navigate()
{
    if (m_app)
        CAppAutomation(*m_app).Navigate();
}

// --- Context from other programs ---

namespace {

// The windows as the suite's hand-over moves them.
class FrameContextTarget final : public IContextTarget {
public:
    FrameContextTarget(CMainFrame* frame, CPartsView* view) : m_frame(frame), m_view(view) {}
    void BeginWaitCursor() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWaitCursor() override { QApplication::restoreOverrideCursor(); }
    bool SelectVehicle(const std::string& location) override
    {
        return m_view->vehiclePage()->SelectByPartLocation(location) != 3;
    }
    void VehicleNotHeld(const std::string& modelName, int modelYear) override
    {
        MessageBoxFormatted(ids::kHandOverNotHeld, {modelName, modelYear}, vantor::messages::Buttons::Ok,
                            vantor::messages::Icon::Warning);
    }
    void GotoPartLocation(const std::string& location) override { m_view->GotoPartLocation(location); }
    void UpdateStatusBar() override { m_frame->UpdateStatusBar(); }
    void SetChassisNumberText(const std::string& text) override { m_view->vehiclePage()->SetChassisNumberText(text); }

private:
    CMainFrame* m_frame;
    CPartsView* m_view;
};

} // namespace

// The store waits for its event's end: the hand-over, which may ask questions, runs afterwards.
void CMainFrame::ApplyContext(const std::string& appKey)
{
    QPointer<CMainFrame> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, appKey] {
            RunWhenNotBusy([self, appKey] {
                if (CMainFrame* frame = self.data())
                    frame->RunApplyContext(appKey);
            });
        },
        Qt::QueuedConnection);
}

// The hand-over itself, run after the store's event has ended (see ApplyContext). A dialog or a
// question open over the window works on the vehicle shown (the chassis-number dialog sets its
// number and filters on OK, Apply asks before it resets the vehicle): the hand-over waits until it
// is closed rather than change the vehicle under it.
void CMainFrame::RunApplyContext(const std::string& appKey)
{
    // One waits, and reads the context the toolbar handed over last when it runs; none when the
    // toolbar has switched to another program meanwhile.
    if (QApplication::activeModalWidget()) {
        if (!std::exchange(m_handOverWaiting, true))
            QTimer::singleShot(kHandOverRetryMs, this, [this, appKey] {
                m_handOverWaiting = false;
                CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
                if (client && client->GetString("Wexo", "RequestedApp") == appKey)
                    RunApplyContext(appKey);
            });
        return;
    }
    CPartsDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    CKVOValueStoreClient* client = m_app ? m_app->GetValueStoreClient() : nullptr;
    if (!doc || !client || !m_view)
        return;
    FrameContextTarget target(this, m_view);
    kvo::ApplyContext(*doc, *client, appKey, target);
}

// --- Part-number and price requests ---

void CMainFrame::SetRequestList(CKVOListCtrl* list)
{
    m_requestList = list;
    if (list && m_app && m_app->GetValueStoreClient())
        list->SetValueStoreClient(m_app->GetValueStoreClient());
}

CKVOListCtrl* CMainFrame::RequestList() const
{
    return m_requestList.data();
}

// The suite's question and answer keys reach the registered list; without one there is nothing
// to ask about.
void CMainFrame::SendNextQelRequest(bool fromStart)
{
    if (CKVOListCtrl* list = m_requestList.data())
        list->SendNextQelRequest(fromStart);
}

void CMainFrame::OnQelAnswer(bool found)
{
    if (CKVOListCtrl* list = m_requestList.data())
        list->OnQelAnswer(found);
}

void CMainFrame::SendNextPriceRequest(bool fromStart)
{
    if (CKVOListCtrl* list = m_requestList.data())
        list->SendNextPriceRequest(fromStart);
}

void CMainFrame::OnPriceAnswer(const std::string& price)
{
    if (CKVOListCtrl* list = m_requestList.data())
        list->OnPriceAnswer(price);
}

// --- Window control for automation ---

void CMainFrame::Hide(bool hideWindow)
{
    if (hideWindow) {
        hide();
        return;
    }
    // Shown again as it was: a minimised window comes back, a maximised one stays maximised.
    if (isMinimized())
        showNormal();
    else
        show();
}

void CMainFrame::BringToForeground()
{
    if (isMinimized())
        showNormal();
    show();
    vantor::qtui::raiseWindow(*this);
    activateWindow();
}

int CMainFrame::GetWindowLeft()
{
    return geometry().x();
}

void CMainFrame::QuitApplication()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::ClearPickList()
{
    // The page empties the list and tells the other pages, so that none shows the old lines.
    if (m_view)
        m_view->pickListPage()->ClearPickList();
    else if (m_app)
        m_app->GetPickList().Clear();
}

void CMainFrame::ReportBadKey(const std::string& key)
{
    // The box is shown after the store's event has been handed over, with the key in the log.
    QMetaObject::invokeMethod(
        this, [key] { vantor::messages::messageBox("CKVOValueStoreClient::Bad Value-Store Name\n" + key); },
        Qt::QueuedConnection);
}

bool CMainFrame::StartProgram(const std::string& path)
{
    return StartSuiteProgram(path);
}

} // namespace kvo::ui
