#include "qtui/prompt_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vantor::qtui {

PromptDialog::PromptDialog(const messages::PromptRequest& request, QWidget* parent)
    : QDialog(parent), m_label(new QLabel(QString::fromStdString(request.label), this)),
      m_edit(new QLineEdit(QString::fromStdString(request.initialText), this))
{
    setWindowTitle(QString::fromStdString(request.caption));
    if (request.masked) {
        m_edit->setEchoMode(QLineEdit::Password);
        // A password is never offered to other programs through the clipboard or input methods.
        m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    }
    if (request.maxLength > 0)
        m_edit->setMaxLength(static_cast<int>(std::min<std::size_t>(request.maxLength, 32767)));
    m_label->setBuddy(m_edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

std::string PromptDialog::text() const
{
    return m_edit->text().toStdString();
}

} // namespace vantor::qtui
