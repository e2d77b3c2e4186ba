// Message boxes, beeps and the masked prompt as Qt windows.
//
// Usage: a program with windows calls installQtMessageService() once its QApplication exists;
// from then on vantor::messages::messageBox(...), messageBoxId(...), beep(...) and prompt(...)
// show Windows-style boxes (the MB_ button sets in their order, the MB_ICON icons with their
// sound). A prompt goes through the dialog service (dialog_service.h), so that
// VANTOR_DIALOGS=script:FILE answers it too. VANTOR_MESSAGES=log:FILE or =stderr still takes
// precedence (see messages/messages.h): then no window is shown.
#pragma once

#include "messages/messages.h"

#include <QString>

namespace vantor::qtui {

class QtMessageService final : public messages::MessageService {
public:
    messages::Answer messageBox(const messages::MessageBoxRequest& request) override;
    void beep(messages::Beep type) override;
    std::optional<std::string> prompt(const messages::PromptRequest& request) override;
    bool interactive() const override { return true; }
};

// Installs a QtMessageService as the process's message service.
void installQtMessageService();

// The least width of a message box whose title bar shows `caption` whole.
int messageBoxWidthForCaption(const QString& caption);

} // namespace vantor::qtui
