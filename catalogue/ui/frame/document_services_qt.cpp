/*
 * Adapts the document's clipboard, chassis-number decoder and frame progress interfaces to Qt.
 * QtClipboard uses the application clipboard directly: Open only checks that it exists, and Empty
 * and SetText always report success. Each decoder made by HostedVinDecoderFactory creates its own
 * hidden CVinCtrl and forwards every call to it. DocumentFrameBase keeps a stack of busy cursors,
 * one per BeginWaitCursor, and passes progress on to the progress-window functions.
 */
#include "frame/document_services_qt.h"

#include "frame/vin_ctrl.h"
#include "dialogs/progress_window.h"

#include "core/language_texts.h"
#include "qtui/busy_cursor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

namespace kvo::ui {

bool QtClipboard::Open()
{
    return QGuiApplication::clipboard() != nullptr;
}

bool QtClipboard::Empty()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

std::optional<std::string> QtClipboard::GetText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Returns nullopt when the clipboard holds no data or no text.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdString();
}

bool QtClipboard::SetText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return true;
}

namespace {

class HostedVinDecoder final : public IVinDecoder {
public:
    explicit HostedVinDecoder(QWidget* parent)
    {
        // The control is hidden only when creation succeeded and it has a widget. Otherwise the
        // decoder still forwards its calls to the uncreated control.
        if (m_control.Create(parent, QRect(0, 0, 10, 10), 10) && m_control.widget()) {
            m_control.widget()->setWindowTitle("VinDecode");
            m_control.widget()->hide();
        }
    }
    void SetDatabasePath(const std::string& path) override { m_control.SetDatabasePath(path); }
    void SetLanguage(const std::string& code) override { m_control.SetLanguage(code); }
    int Decode(const std::string& chassisNumber) override { return m_control.Decode(chassisNumber); }
    bool GetResult(int item, std::array<std::string, 4>& texts) override
    {
        // The int item is narrowed to the control's 16-bit index, and the four outputs fill the
        // array in order.
        return m_control.GetResult(static_cast<std::int16_t>(item), texts[0], texts[1], texts[2], texts[3]);
    }

private:
    CVinCtrl m_control;
};

} // namespace

VinDecoderFactory HostedVinDecoderFactory(QWidget* mainWindow)
{
    return [mainWindow]() -> std::unique_ptr<IVinDecoder> { return std::make_unique<HostedVinDecoder>(mainWindow); };
}

DocumentFrameBase::DocumentFrameBase(QWidget* frame) : m_frame(frame) {}

DocumentFrameBase::~DocumentFrameBase() = default;

void DocumentFrameBase::BeginWaitCursor()
{
    // Each BeginWaitCursor pushes one cursor and each EndWaitCursor pops the latest. An
    // EndWaitCursor with no cursor left does nothing.
    m_waitCursors.push_back(std::make_unique<vantor::qtui::BusyCursor>());
}

void DocumentFrameBase::EndWaitCursor()
{
    if (!m_waitCursors.empty())
        m_waitCursors.pop_back();
}

void DocumentFrameBase::ShowProgress()
{
    // Progress is enabled before the window is shown over the frame.
    EnableProgress(true);
    kvo::ui::ShowProgress(m_frame);
}

void DocumentFrameBase::SetProgressText(std::uint32_t stringId, int position)
{
    // The string id is loaded as text before it is handed to the progress window.
    kvo::ui::SetProgressText(LoadString(stringId), position);
}

void DocumentFrameBase::ReportOpenProgress(int percent)
{
    ProgressCallback(percent);
}

void DocumentFrameBase::EndProgress()
{
    kvo::ui::EndProgress();
}

} // namespace kvo::ui
