/*
 * Formats a date in the long form of the catalogue language's locale, not the system's.
 */
#include "framework/language_long_date.h"

#include "core/date_format.h"

#include <QLocale>

namespace kvo::ui {

std::string LanguageLongDate(const QDate& day)
{
    if (!day.isValid())
        return {};
    const QLocale locale(QString::fromLatin1(LanguageLocaleName(DateLanguage())));
    return locale.toString(day, QLocale::LongFormat).toStdString();
}

} // namespace kvo::ui
