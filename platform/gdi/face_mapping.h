// The Windows face names that the templates, bundles and pictures name, mapped to the faces
// fontconfig carries with the same metrics (fonts-liberation2), so that text measures as the
// layouts were made for. Header only and plain C++: the drawing layer, the Qt service layer and
// the metafile player share it without linking one another.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace vantor::gdi {

namespace detail {
inline bool sameFace(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace detail

// The family to ask the font system for in place of the Windows face `face`. The dialog faces
// ("MS Sans Serif", "MS Shell Dlg", "Microsoft Sans Serif", "System") and an empty face take
// "Arial", whose metric twin fontconfig finds; any other face name is kept, fontconfig's own
// aliases resolving "Arial", "Times New Roman" and "Courier New".
inline std::string metricCompatibleFace(std::string_view face)
{
    for (std::string_view dialogFace :
         {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "System"})
        if (detail::sameFace(face, dialogFace))
            return "Arial";
    if (face.empty())
        return "Arial";
    return std::string(face);
}

} // namespace vantor::gdi
