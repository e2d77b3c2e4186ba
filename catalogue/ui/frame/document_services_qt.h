// The document's services on Qt: the system clipboard, the chassis-number decoder as a hidden
// control of the main window, and the main frame's part of the language switch (wait cursor and
// progress window) for a frame to build on.
#pragma once

#include "core/document_services.h"

#include <memory>
#include <vector>

class QWidget;

namespace vantor::qtui {
class BusyCursor;
} // namespace vantor::qtui

namespace kvo::ui {

// The application's clipboard (QGuiApplication::clipboard()), as plain text.
class QtClipboard final : public IClipboard {
public:
    bool Open() override;
    void Close() override {}
    bool Empty() override;
    std::optional<std::string> GetText() override;
    bool SetText(const std::string& text) override;
};

// Each decoder is a CVinCtrl created hidden in `mainWindow` (text "VinDecode", rectangle
// 0,0,10,10, id 10) and destroyed with the decoder.
VinDecoderFactory HostedVinDecoderFactory(QWidget* mainWindow);

// Wait cursor and progress window over `frame`; the view's part is the frame's own.
class DocumentFrameBase : public IDocumentFrame {
public:
    explicit DocumentFrameBase(QWidget* frame);
    ~DocumentFrameBase() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ShowProgress() override;
    void SetProgressText(std::uint32_t stringId, int position) override;
    void ReportOpenProgress(int percent) override;
    void EndProgress() override;

private:
    QWidget* m_frame;
    std::vector<std::unique_ptr<vantor::qtui::BusyCursor>> m_waitCursors;
};

} // namespace kvo::ui
