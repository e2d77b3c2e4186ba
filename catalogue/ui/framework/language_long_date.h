// The long date of the catalogue's language ("Friday 4 December 2026" in English (United Kingdom),
// "Freitag, 4. Dezember 2026" in German): the language's locale decides, not the machine's.
#pragma once

#include <QDate>

#include <string>

namespace kvo::ui {

// Empty for an invalid date.
std::string LanguageLongDate(const QDate& day);

} // namespace kvo::ui
