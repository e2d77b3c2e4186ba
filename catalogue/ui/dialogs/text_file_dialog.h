// The text-file viewer of the release notes (template 427): the file's text in read-only edit
// 424, as far as its first NUL, read as UTF-8 (bytes that are not UTF-8 as Windows-1252), or
// "No release notes found" when the file cannot be read.
#pragma once

#include "framework/template_dialog.h"

#include <filesystem>

namespace kvo::ui {

class CTextFileDlg : public TemplateDialog {
    Q_OBJECT
public:
    // Larger files are not release notes; they are refused like an unreadable one.
    static constexpr std::size_t kMaxBytes = std::size_t(16) << 20;

    explicit CTextFileDlg(std::filesystem::path file, QWidget* parent = nullptr);

protected:
    bool onInitDialog() override;

private:
    std::filesystem::path m_file;
};

} // namespace kvo::ui
