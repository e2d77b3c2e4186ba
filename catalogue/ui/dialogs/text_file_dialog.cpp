/*
 * Fills the release-notes viewer when it opens: the file's bytes are read up to kMaxBytes, cut at
 * the first NUL, decoded and put into edit 424. A fixed message takes their place when reading
 * raises a vantor::Error.
 */
#include "dialogs/text_file_dialog.h"

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/text.h"

#include <QPlainTextEdit>
#include <cerrno>

namespace kvo::ui {

CTextFileDlg::CTextFileDlg(std::filesystem::path file, QWidget* parent)
    : TemplateDialog(427, Source::LanguageBundle, parent), m_file(std::move(file))
{}

bool CTextFileDlg::onInitDialog()
{
    QString shown;
    std::error_code ec;
    try {
        // A missing path, a directory or a status error all end here, so they get the same message
        // as an unreadable file.
        if (!std::filesystem::is_regular_file(m_file, ec))
            throw vantor::Error(ENOENT, "not a regular file", m_file.string());
        std::string bytes = vantor::readWholeFile(m_file, kMaxBytes);
        if (const auto nul = bytes.find('\0'); nul != std::string::npos)
            bytes.resize(nul);
        shown = editControlText(vantor::decodeLegacyText(bytes));
    } catch (const vantor::Error&) {
        shown = QStringLiteral("No release notes found");
    }
    if (auto* edit = controls().itemAs<QPlainTextEdit>(424))
        edit->setPlainText(shown);
    return true;
}

} // namespace kvo::ui
