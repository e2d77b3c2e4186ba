// The one-line prompt of the message and dialog services: a label, an edit (echo hidden when the
// request is masked, as the administrator password prompt needs) and OK/Cancel.
//
// Usage: PromptDialog dialog(request, parent); if (dialog.exec() == QDialog::Accepted) use
// dialog.text(). The services show it; tests reach the edit through lineEdit().
#pragma once

#include "messages/messages.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vantor::qtui {

class PromptDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PromptDialog(const messages::PromptRequest& request, QWidget* parent = nullptr);

    std::string text() const;
    QLineEdit* lineEdit() const { return m_edit; }
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
    QLineEdit* m_edit;
};

} // namespace vantor::qtui
