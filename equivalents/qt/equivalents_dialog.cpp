/*
 * Builds the import dialog in code and acts as the StatusSink of every conversion it runs. At
 * start it test-opens the KVO and YRN databases, which enables the matching choices and puts any
 * refusal text in the status. Convert runs RunConversion for each chosen edition on the GUI
 * thread. lineProcessed pumps pending events during that run, so Cancel and quit requests are seen
 * through m_cancelRequested. importStarted and importEnded switch m_running, which decides whether
 * Cancel asks to stop the import or closes the dialog.
 */
#include "equivalents_dialog.h"

#include "base/error.h"
#include "base/prefix.h"
#include "messages/messages.h"
#include "path/path.h"
#include "qtui/dialog_service.h"
#include "qtui/pump.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

namespace equivalents {

namespace {

constexpr const char* kCaption = "KVO: Import QRT Equivalent part numbers";
constexpr const char* kMessageCaption = "KVO equivalents import";
constexpr int kPumpEveryLines = 64;
constexpr auto kPumpEvery = std::chrono::milliseconds(50);

// Stores the numeric control id as the widget's object name, so each control can be found by that
// id.
template <typename Widget>
Widget* withId(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Decodes the bytes as UTF-8 using the view's explicit length, because a string_view need not be
// null-terminated.
QString fromText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The suite program installed beside this one, "<program folder>\..\kvo\<name>".
bool besideUs(const char* name)
{
    // Any error while resolving the program folder counts as "not installed", so the preset is
    // skipped and nothing is thrown.
    try {
        const auto folder = vantor::appDir();
        return vantor::pathExists((folder / ".." / "kvo" / name).lexically_normal().string());
    } catch (const vantor::Error&) {
        return false;
    }
}

} // namespace

CEquivalentsDlg::CEquivalentsDlg(QWidget* parent) : QDialog(parent)
{
    buildControls();
    OnInitDialog();
}

void CEquivalentsDlg::buildControls()
{
    setWindowTitle(kCaption);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto* type = new QGroupBox("Conversion Type", this);
    m_convertKvo = withId(new QRadioButton("Convert KVO", type), IDC_CONVERT_KVO);
    m_convertYrn = withId(new QRadioButton("Convert YRN", type), IDC_CONVERT_YRN);
    m_convertBoth = withId(new QRadioButton("Convert Both", type), IDC_CONVERT_BOTH);
    m_generateLog = withId(new QCheckBox("Generate Log", type), IDC_GENERATE_LOG);
    auto* typeLayout = new QVBoxLayout(type);
    for (QWidget* w : {static_cast<QWidget*>(m_convertKvo), static_cast<QWidget*>(m_convertYrn),
                       static_cast<QWidget*>(m_convertBoth), static_cast<QWidget*>(m_generateLog)})
        typeLayout->addWidget(w);

    auto* file = new QGroupBox("Equivalents Filename", this);
    m_fileName = withId(new QLineEdit(file), IDC_FILENAME);
    m_browse = withId(new QPushButton("Browse..", file), IDC_BROWSE);
    auto* fileLayout = new QHBoxLayout(file);
    fileLayout->addWidget(m_fileName, 1);
    fileLayout->addWidget(m_browse);

    auto* actions = new QGroupBox(this);
    m_cancel = withId(new QPushButton("Cancel", actions), IDCANCEL);
    m_convert = withId(new QPushButton("Convert", actions), IDC_CONVERT);
    auto* actionLayout = new QVBoxLayout(actions);
    actionLayout->addWidget(m_cancel);
    actionLayout->addWidget(m_convert);

    auto* status = new QGroupBox("Status", this);
    m_statusEdit = withId(new QPlainTextEdit(status), IDC_STATUS);
    m_statusEdit->setReadOnly(true);
    m_partNumber = withId(new QLineEdit(status), IDC_TOVI_PARTNUM);
    m_equivalent = withId(new QLineEdit(status), IDC_QRT_PARTNUM);
    m_lineCount = withId(new QLineEdit(status), IDC_LINE_COUNT);
    auto* statusLayout = new QGridLayout(status);
    statusLayout->addWidget(new QLabel("Tovi Partnum:", status), 0, 0);
    statusLayout->addWidget(new QLabel("QRT Partnum:", status), 0, 1);
    statusLayout->addWidget(new QLabel("Line# :", status), 0, 2);
    int column = 0;
    for (QLineEdit* edit : {m_partNumber, m_equivalent, m_lineCount}) {
        edit->setReadOnly(true);
        statusLayout->addWidget(edit, 1, column++);
    }
    statusLayout->addWidget(m_statusEdit, 2, 0, 1, 3);

    auto* top = new QHBoxLayout;
    top->addWidget(type);
    top->addWidget(actions);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(file);
    layout->addWidget(status, 1);
    resize(460, 420);

    connect(m_convert, &QPushButton::clicked, this, &CEquivalentsDlg::OnConvert);
    connect(m_browse, &QPushButton::clicked, this, &CEquivalentsDlg::OnBrowse);
    connect(m_cancel, &QPushButton::clicked, this, &CEquivalentsDlg::reject);

    // Qt has no system menu: the About entry is on the window's context menu.
    auto* about = new QAction("&About Equivalents...", this);
    about->setObjectName("about");
    connect(about, &QAction::triggered, this, &CEquivalentsDlg::OnAbout);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(about);
}

void CEquivalentsDlg::OnInitDialog()
{
    bool kvo = false, yrn = false;
    {
        // Each edition is opened once and closed again at once. A refusal is appended to the
        // status through this dialog, before the introduction text.
        EquivalentsImport check(*this);
        kvo = check.OpenDatabase("KVO");
        check.Close();
        yrn = check.OpenDatabase("YRN");
        check.Close();
    }
    if (kvo || yrn) {
        m_fileName->setText("a:\\QRTNumbers.txt");
        appendStatus("KVO Equivalent part number import utility.\r\nEnter equivalents filename and press \"Convert\".");
        m_fileName->setFocus();
        // Only YRN is usable here, so "Both" and KVO are disabled. The shared !yrn check below
        // covers the opposite case for either branch.
        if (!kvo) {
            m_convertBoth->setEnabled(false);
            m_convertKvo->setEnabled(false);
        }
    } else {
        for (QWidget* w :
             {static_cast<QWidget*>(m_convert), static_cast<QWidget*>(m_browse), static_cast<QWidget*>(m_fileName),
              static_cast<QWidget*>(m_convertBoth), static_cast<QWidget*>(m_convertKvo)})
            w->setEnabled(false);
    }
    if (!yrn) {
        m_convertBoth->setEnabled(false);
        m_convertYrn->setEnabled(false);
    }
    // The suite program found first decides the preset edition. KVO is tested before YRN, so KVO
    // wins when both are present.
    bool preset = false;
    if (besideUs("kvo.exe")) {
        m_convertKvo->setChecked(true);
        preset = true;
    } else if (besideUs("yrn.exe")) {
        m_convertYrn->setChecked(true);
        preset = true;
    }
    if (preset)
        m_convertBoth->setChecked(false);
}

void CEquivalentsDlg::setInputEnabled(bool enabled)
{
    m_convert->setEnabled(enabled);
    m_browse->setEnabled(enabled);
    m_fileName->setEnabled(enabled);
}

void CEquivalentsDlg::OnConvert()
{
    const std::string file = m_fileName->text().toStdString();
    const bool log = m_generateLog->isChecked();
    const bool both = m_convertBoth->isChecked();
    // Editions run in a fixed order, KVO first, and "Both" selects each of them.
    std::vector<const char*> products;
    if ((both || m_convertKvo->isChecked()))
        products.push_back("KVO");
    if ((both || m_convertYrn->isChecked()))
        products.push_back("YRN");
    m_status.clear();
    m_statusEdit->clear();
    // The import pumps events while it runs, so these controls are disabled to stop a second
    // Convert or Browse during it.
    setInputEnabled(false);
    try {
        for (const char* product : products) {
            // Cleared before each edition: a cancel set during the previous edition does not carry
            // over.
            m_cancelRequested = false;
            RunConversion(product, file, log, m_cancelRequested, *this);
        }
    } catch (const CFileException& e) {
        vantor::messages::messageBox("CFile Exception: " + std::to_string(e.m_cause), "File could not be opened",
                                     vantor::messages::Buttons::Ok, vantor::messages::Icon::Error);
    }
    // Enabled again whatever happened: a Convert that did nothing must not leave them disabled.
    setInputEnabled(true);
}

void CEquivalentsDlg::OnBrowse()
{
    vantor::qtui::FileRequest request;
    request.initialPath = m_fileName->text().toStdString();
    // The filter is a pipe-separated list of description and pattern pairs, ended by "||".
    request.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";
    request.defaultExtension = "TXT";
    // Only an accepted choice replaces the name and moves focus to Convert; a cancelled request
    // leaves the field as it was.
    if (const auto chosen = vantor::qtui::dialogService()->openFile(request)) {
        m_fileName->setText(QString::fromStdString(*chosen));
        m_convert->setFocus();
    }
}

void CEquivalentsDlg::OnAbout()
{
    QDialog about(this);
    about.setObjectName("100");
    about.setWindowTitle("About Equivalents");
    auto* icon = new QLabel(&about);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* layout = new QGridLayout(&about);
    layout->addWidget(icon, 0, 0);
    layout->addWidget(new QLabel("Version 1.0", &about), 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    about.exec();
}

// While an import runs, Cancel, Escape and window close all only ask whether to stop. "Yes" sets
// the flag that the import checks, and the dialog stays open either way.
void CEquivalentsDlg::reject()
{
    if (m_running) {
        const auto answer = vantor::messages::messageBox(
            "Terminate conversion?", kMessageCaption, vantor::messages::Buttons::YesNo, vantor::messages::Icon::Error);
        if (answer == vantor::messages::Answer::Yes)
            m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

void CEquivalentsDlg::appendStatus(std::string_view text)
{
    // m_status keeps the text byte for byte, CR LF included. The widget gets a copy with every CR
    // removed, so each line break shows once.
    m_status += text;
    std::string shown(text);
    std::erase(shown, '\r');
    m_statusEdit->moveCursor(QTextCursor::End);
    m_statusEdit->insertPlainText(QString::fromStdString(shown));
    m_statusEdit->moveCursor(QTextCursor::End);
}

void CEquivalentsDlg::showProgress(int lineCount, std::string_view partNumber, std::string_view equivalent)
{
    m_lineCount->setText(QString::number(lineCount));
    m_partNumber->setText(fromText(partNumber));
    m_equivalent->setText(fromText(equivalent));
}

// Events are pumped once 64 lines or 50 ms have passed since the last pump, whichever comes first.
// Example: 64 lines read in 10 ms trigger a pump, and so does a single slow line after 50 ms.
void CEquivalentsDlg::lineProcessed(int lineCount)
{
    const auto now = std::chrono::steady_clock::now();
    if (lineCount - m_lastPumpLine < kPumpEveryLines && now - m_lastPump < kPumpEvery)
        return;
    m_lastPumpLine = lineCount;
    m_lastPump = now;
    // A false result means the application is quitting, so the running import is cancelled too.
    if (!vantor::qtui::PumpMessages())
        m_cancelRequested = true; // the program is asked to quit
}

void CEquivalentsDlg::importStarted()
{
    m_running = true;
    // Restarts the pump counters, so the first pump falls 64 lines or 50 ms into this import.
    m_lastPumpLine = 0;
    m_lastPump = std::chrono::steady_clock::now();
    m_cancel->setText("Cancel");
}

void CEquivalentsDlg::importEnded()
{
    // With m_running false, the button labelled "Close" closes the dialog through reject instead
    // of asking about termination.
    m_running = false;
    m_cancel->setText("Close");
}

} // namespace equivalents
