// The control's one property page: a dialog of 250 x 62 dialog units captioned "General" holding
// one static text; the control keeps no properties, so nothing on it changes one.
#pragma once

#include "ocx/dispatch.h"

#include <string>
#include <utility>

namespace vantor::viewer {

class LumenPropertyPage final : public ocx::DispatchControl {
public:
    static constexpr int kWidthUnits = 250;
    static constexpr int kHeightUnits = 62;
    explicit LumenPropertyPage(std::string text = "Lumen Control has no properties to set here.")
        : m_text(std::move(text))
    {}
    QWidget* createWindow(QWidget* parent, const QRect& rect, int id) override;

private:
    std::string m_text;
};

} // namespace vantor::viewer
