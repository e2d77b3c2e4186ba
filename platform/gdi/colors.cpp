#include "gdi/gdi_types.h"
#include "gdi/sys_colors.h"

#include <QColor>
#include <QRect>

#include <algorithm>
#include <array>
#include <utility>

namespace vantor::gdi {

QColor qColor(ColorRef color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

ColorRef colorRef(const QColor& color)
{
    return rgb(color.red(), color.green(), color.blue());
}

Rect Rect::normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

QRect Rect::toQRect() const
{
    return QRect(left, top, right - left, bottom - top);
}

Rect Rect::fromQRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

ColorRef sysColor(int index)
{
    static constexpr std::array<ColorRef, 25> kStandardScheme = {
        rgb(192, 192, 192), // scroll bar
        rgb(0, 128, 128),   // desktop
        rgb(0, 0, 128),     // active caption
        rgb(128, 128, 128), // inactive caption
        rgb(192, 192, 192), // menu
        rgb(255, 255, 255), // window
        rgb(0, 0, 0),       // window frame
        rgb(0, 0, 0),       // menu text
        rgb(0, 0, 0),       // window text
        rgb(255, 255, 255), // caption text
        rgb(192, 192, 192), // active border
        rgb(192, 192, 192), // inactive border
        rgb(128, 128, 128), // application workspace
        rgb(0, 0, 128),     // highlight
        rgb(255, 255, 255), // highlight text
        rgb(192, 192, 192), // button face
        rgb(128, 128, 128), // button shadow
        rgb(128, 128, 128), // grey text
        rgb(0, 0, 0),       // button text
        rgb(192, 192, 192), // inactive caption text
        rgb(255, 255, 255), // button highlight
        rgb(0, 0, 0),       // 3-D dark shadow
        rgb(192, 192, 192), // 3-D light
        rgb(0, 0, 0),       // tool-tip text
        rgb(255, 255, 225), // tool-tip background
    };
    if (index < 0 || std::size_t(index) >= kStandardScheme.size())
        return 0;
    return kStandardScheme[std::size_t(index)];
}

} // namespace vantor::gdi
