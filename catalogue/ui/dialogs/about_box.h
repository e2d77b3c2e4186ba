// The catalogue's about box on the edition's template (1009 or 1010): program title, versions,
// database date, interface language, available memory and free disk space.
#pragma once

#include "core/edition.h"
#include "framework/template_builder.h"

#include <QDialog>

#include <string>

namespace kvo::ui {

class AboutBox : public QDialog {
public:
    AboutBox(Edition edition, const std::string& languageCode, QWidget* parent = nullptr);
    // The text of a control of the template, for tests and screenshots.
    QString controlText(int id) const;

private:
    ControlMap m_controls;
};

// String 9 with the free space (kilobytes) and drive letter, or string 10 without a figure.
std::string FormatFreeSpace(std::optional<std::uint64_t> kilobytes, char drive);

} // namespace kvo::ui
