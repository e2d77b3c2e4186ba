// The catalogue keeps its texts as UTF-8 std::strings; Qt's windows take QStrings.
#pragma once

#include <QString>

#include <string>

namespace kvo::ui {

inline QString toQt(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kvo::ui
