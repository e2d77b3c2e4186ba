/*
 * Builds a catalogue page's controls from the language bundle's dialog template and handles the
 * keys every page shares, before the focused control sees them. It also opens context help by the
 * template id. The constructor takes the caption from the template, and SetContext hands over the
 * document and databases. onInitDialog fills m_controls, which onSetActive, PreTranslateMessage
 * and GetDlgItem then read. Subclasses hook in through PrepareTemplate, OnInitPage, OnVKeyToItem
 * and OnSysKeyUpReturn, whose base versions do nothing.
 */
#include "pages/kvo_page.h"

#include "framework/help_request.h"
#include "framework/resource_ids.h"

#include "core/language_library.h"
#include "core/language_texts.h"
#include "qtui/help_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace kvo::ui {

namespace {

// Returns an empty caption when there is no bundle, the id is negative, or the bundle lacks that
// dialog. The sign check comes before the unsigned cast, so -1 is never looked up as a huge id.
QString captionOf(int templateId)
{
    const auto bundle = GetLanguageBundle();
    const auto* dialog =
        bundle && templateId >= 0 ? bundle->findDialog(static_cast<std::uint32_t>(templateId)) : nullptr;
    return dialog ? QString::fromStdString(dialog->caption) : QString();
}

bool isOneOf(int id, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// Every negative id is stored as -1, so onInitDialog and OnHelp need only test for a value below
// zero.
CKVOPage::CKVOPage(int templateId, QWidget* parent)
    : PropertyPage(captionOf(templateId), parent), m_helpId(templateId < 0 ? -1 : templateId)
{}

void CKVOPage::SetContext(CPartsDoc* document, CCatalogueDatabase* catalogue, CNotesDatabase* notes)
{
    m_document = document;
    m_catalogue = catalogue;
    m_notes = notes;
}

// The base page has no printable items: the vector is left as it is and the call still reports
// success.
bool CKVOPage::GetItems(std::vector<const CObject*>&)
{
    return true;
}

long CKVOPage::OnPageMessage(int, long)
{
    return 0;
}

void CKVOPage::onInitDialog()
{
    const auto bundle = GetLanguageBundle();
    // A page without a template, or whose dialog the bundle lacks, skips the build but still gets
    // OnInitPage.
    const auto* dialog = bundle && m_helpId >= 0 ? bundle->findDialog(static_cast<std::uint32_t>(m_helpId)) : nullptr;
    if (dialog) {
        TemplateBuilder builder;
        // Substitutions must be registered before build(), which consults them as it creates each
        // control.
        PrepareTemplate(builder);
        // The title is saved here and restored after the build, so the caption set by the
        // constructor survives the build.
        const QString title = windowTitle();
        // The controls draw in the font their rectangles were measured in.
        const QFont font = templateFont(*dialog, bundle->dialogFont());
        setFont(font);
        // The base units come from the same font that was just set, so the template's dialog-unit
        // rectangles scale in the font the controls draw in.
        m_controls = builder.build(*dialog, this, measureBaseUnits(font));
        setWindowTitle(title);
        if (auto* button = qobject_cast<QAbstractButton*>(m_controls.item(ids::kPageDefaultButton))) {
            // The sheet records the page the user leaves before the page's own handler runs.
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (PropertySheet* s = sheet())
                    s->recordPreviousPage();
            });
        }
    }
    OnInitPage();
}

bool CKVOPage::onSetActive()
{
    if (auto* button = qobject_cast<QPushButton*>(m_controls.item(ids::kPageDefaultButton)))
        button->setDefault(true);
    return true;
}

// The topic id is offset from the template id: template 1014 asks for topic 1014 + 0x20000 =
// 132086. HTML help files get the HTML context instead of the plain one.
void CKVOPage::OnHelp()
{
    if (m_helpId < 0)
        return;
    const std::filesystem::path file = HelpFileToShow();
    const bool html = vantor::qtui::isHtmlHelpName(file.filename().string());
    vantor::qtui::helpService()->show(
        CatalogueHelpRequest(file, html, html ? vantor::qtui::kHtmlHelpContext : vantor::qtui::kHelpContext,
                             static_cast<std::uint32_t>(m_helpId) + 0x20000));
}

void CKVOPage::OnVKeyToItem(QWidget*, long) {}

void CKVOPage::OnSysKeyUpReturn(QWidget*) {}

// Only key presses and releases are examined. Any other event type returns false and goes on to
// the control.
bool CKVOPage::PreTranslateMessage(QKeyEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (!press && !release)
        return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers();
    QWidget* const anyFocus = QApplication::focusWidget();
    QWidget* focus = anyFocus;
    // Focus outside this page counts as no focus. anyFocus is kept because Ctrl+Page Up/Down needs
    // only some focused widget.
    if (focus && focus != this && !isAncestorOf(focus))
        focus = nullptr;
    const int focusId = focus ? controlId(focus) : 0;

    // Alt+Enter on the lists and the note edit: their page acts on the release.
    if (enter && (mods & Qt::AltModifier)) {
        // On the listed controls, both the press and the release of Alt+Enter are consumed, but
        // the handler runs only on the release.
        if (!focus || !isOneOf(focusId, {1060, 1062, 1086, 1088}))
            return false;
        if (release)
            OnSysKeyUpReturn(focus);
        return true;
    }
    // All remaining keys act on the press alone, so their releases pass through.
    if (!press)
        return false;
    // This matches plain Enter. Shift is still allowed, and Ctrl or Alt send it to the later
    // checks instead.
    if (enter && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!focus)
            return false;
        if (focus->property("wantReturn").toBool())
            return false; // a multi-line edit that takes Enter as a line break
        if (isOneOf(focusId, {1062, 1086, 1088})) {
            OnVKeyToItem(focus, kVkReturn);
            return true;
        }
        // On any other control, Enter clicks the default button if the template has one, and the
        // key is consumed either way.
        if (auto* button = qobject_cast<QAbstractButton*>(m_controls.item(ids::kPageDefaultButton)))
            button->click();
        return true;
    }
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && (mods & Qt::ControlModifier)) {
        // Page Down steps with kVkNext (34) and Page Up with kVkPrior (33). The key is consumed
        // even when nothing has focus.
        if (anyFocus)
            querySiblings(QS_STEP_SECTION, key == Qt::Key_PageDown ? kVkNext : kVkPrior);
        return true;
    }
    return false;
}

void CKVOPage::ActivateNextPage()
{
    if (PropertySheet* s = sheet()) {
        // Moves one past the sheet's active index, then repaints the sheet.
        s->setActivePage(s->activeIndex() + 1);
        s->repaint();
    }
}

} // namespace kvo::ui
