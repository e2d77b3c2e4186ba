/*
 * Runs the catalogue's print dialog. onInitDialog fills the printer and copies controls, sets the
 * print-kind radios according to the kind given by SetItemKind, and fills the two range boxes from
 * a process-wide section index. onOK reads the printer, copies, radios and chosen range back
 * before the base class closes the dialog. SetItemKind and SetSectionIndex must be called before
 * the dialog initialises; GetSectionRange is read after it closes.
 */
#include "printing/print_dialog.h"

#include "framework/data_exchange.h"

#include "core/language_texts.h"
#include "framework/resource_ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>

namespace kvo::ui {

namespace {

// An index text may hold line breaks; the range boxes show one line, the breaks as spaces.
QString oneLine(const std::string& text)
{
    QString line = QString::fromStdString(text);
    // Replacing CRLF first turns each pair into one space rather than two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

} // namespace

namespace {

// The copies a job may ask for, as the system's print dialog allows.
constexpr int kMaxCopies = 9999;

// listSet tells a never-set index from an empty one; from and to stay -1 until OK stores a choice.
struct SectionRangeState {
    std::vector<std::string> texts;
    bool listSet = false;
    int from = -1;
    int to = -1;
};

SectionRangeState& rangeState()
{
    static SectionRangeState state;
    return state;
}

// A control missing from the template is ignored.
void enable(const ControlMap& controls, int id, bool on)
{
    if (QWidget* control = controls.item(id))
        control->setEnabled(on);
}

} // namespace

CKVOPrintDialog::CKVOPrintDialog(QWidget* parent) : TemplateDialog(kPrintTemplate, Source::LanguageBundle, parent) {}

void CKVOPrintDialog::SetItemKind(int kind)
{
    m_nItemType = kind;
    // Any kind other than 2, 3 or 4 leaves all three flags false.
    m_listOnly = kind == 2;
    m_notesOnly = kind == 3;
    m_sheet = kind == 4;
}

void CKVOPrintDialog::SetSectionIndex(std::vector<std::string> texts)
{
    SectionRangeState& state = rangeState();
    state.texts = std::move(texts);
    state.listSet = true;
    state.from = -1;
    state.to = -1;
}

void CKVOPrintDialog::GetSectionRange(int& from, int& to)
{
    from = rangeState().from;
    to = rangeState().to;
}

bool CKVOPrintDialog::onInitDialog()
{
    const ControlMap& c = controls();
    // The printers the job may go to, the default one chosen.
    m_printers = vantor::qtui::printerService()->printers();
    if (auto* copies = c.itemAs<QLineEdit>(kPrintCopiesEdit))
        copies->setValidator(new QIntValidator(1, kMaxCopies, copies));
    if (auto* printer = c.itemAs<QComboBox>(kPrintPrinterBox)) {
        // While the box is filled the blocker keeps currentIndexChanged from reaching
        // ShowCopiesFor, so that call is made once by hand below.
        const QSignalBlocker quiet(printer);
        // The PDF printer under the running language's name; the job still names it by its own.
        for (const vantor::qtui::PrinterChoice& choice : m_printers)
            printer->addItem(QString::fromStdString(
                choice.name == vantor::qtui::kPdfPrinterName ? LoadString(ids::kPdfPrinterLabel) : choice.name));
        printer->setCurrentIndex(m_printers.empty() ? -1 : 0);
        connect(printer, &QComboBox::currentIndexChanged, this, [this](int index) { ShowCopiesFor(index); });
    }
    // With no printers, index 0 is out of range, and the copies box shows 1, disabled.
    ShowCopiesFor(0);

    if (QWidget* price = c.item(kPrintPriceCheck)) {
        // The price check is shown only for kind 4.
        price->setVisible(m_nItemType == 4);
        if (auto* box = qobject_cast<QAbstractButton*>(price))
            box->setText(QString::fromStdString(LoadString(ids::kTotalPriceTextCaption)));
    }
    DataExchange dx(c);
    dx.radio(kPrintKindFirstRadio, m_nItemType).check(kPrintPriceCheck, m_bPriceTexts);
    if (m_listOnly) {
        m_nItemType = 2;
        dx.showMembers();
        enable(c, kPrintKindFirstRadio, false);
        enable(c, kPrintPictureOnlyRadio, false);
    } else if (m_notesOnly) {
        m_nItemType = 3;
        // The notes radio is enabled only in notes-only mode and disabled in the normal case.
        enable(c, kPrintNotesRadio, true);
        dx.showMembers();
        enable(c, kPrintKindFirstRadio, false);
        enable(c, kPrintPictureOnlyRadio, false);
        enable(c, kPrintLinesOnlyRadio, false);
    } else {
        enable(c, kPrintNotesRadio, false);
        dx.showMembers();
    }
    // The sheet disables all four kind radios after the cases above have run.
    if (m_sheet)
        for (int id : {kPrintNotesRadio, kPrintKindFirstRadio, kPrintPictureOnlyRadio, kPrintLinesOnlyRadio})
            enable(c, id, false);

    auto* from = c.itemAs<QComboBox>(kPrintFromBox);
    auto* to = c.itemAs<QComboBox>(kPrintToBox);
    if (from && to) {
        const SectionRangeState& state = rangeState();
        if (state.listSet) {
            for (QComboBox* box : {from, to})
                for (const std::string& text : state.texts)
                    box->addItem(oneLine(text));
            // Three texts select entries 0 and 2; an empty list selects -1 in both boxes.
            from->setCurrentIndex(state.texts.empty() ? -1 : 0);
            to->setCurrentIndex(static_cast<int>(state.texts.size()) - 1);
        }
        // A range needs at least two entries, so with none or one both boxes stay disabled.
        if (!state.listSet || state.texts.size() < 2) {
            from->setEnabled(false);
            to->setEnabled(false);
        }
    }
    return true;
}

void CKVOPrintDialog::ShowCopiesFor(int printer)
{
    auto* copies = controls().itemAs<QLineEdit>(kPrintCopiesEdit);
    if (!copies)
        return;
    const bool makesCopies = printer >= 0 && printer < static_cast<int>(m_printers.size()) &&
                             m_printers[static_cast<std::size_t>(printer)].makesCopies;
    // A typed number is kept only for a printer that makes copies; otherwise the box is reset to
    // 1.
    if (!makesCopies || copies->text().isEmpty())
        copies->setText(QStringLiteral("1"));
    copies->setEnabled(makesCopies);
}

void CKVOPrintDialog::onOK()
{
    const ControlMap& c = controls();
    // Resetting first means an invalid selection gives an empty printer name and one copy.
    m_printerName.clear();
    m_copies = 1;
    if (auto* printer = c.itemAs<QComboBox>(kPrintPrinterBox)) {
        const int index = printer->currentIndex();
        if (index >= 0 && index < static_cast<int>(m_printers.size())) {
            const vantor::qtui::PrinterChoice& choice = m_printers[static_cast<std::size_t>(index)];
            m_printerName = choice.name;
            if (auto* copies = c.itemAs<QLineEdit>(kPrintCopiesEdit); copies && choice.makesCopies)
                m_copies = std::clamp(copies->text().toInt(), 1, kMaxCopies);
        }
    }
    DataExchange dx(c);
    dx.radio(kPrintKindFirstRadio, m_nItemType).check(kPrintPriceCheck, m_bPriceTexts);
    dx.readControls();
    // If a range box is missing, the stored entry keeps its earlier value, which is -1 after
    // SetSectionIndex.
    if (auto* from = c.itemAs<QComboBox>(kPrintFromBox))
        rangeState().from = from->currentIndex();
    if (auto* to = c.itemAs<QComboBox>(kPrintToBox))
        rangeState().to = to->currentIndex();
    TemplateDialog::onOK();
}

} // namespace kvo::ui
