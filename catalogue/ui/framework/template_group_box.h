// A template's group box (BS_GROUPBOX) drawn as the template's coordinates expect it: the frame's
// top line runs through the middle of the caption, which stands on the line near the left end.
// A style that puts the caption above the frame (Fusion) takes a caption's height more from the
// top, so that the frame's top line ran through the first row of controls the template placed
// under the caption.
#pragma once

#include <QGroupBox>

namespace kvo::ui {

class TemplateGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // The frame's outer rectangle in the box's coordinates: its top is half a caption line down.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kvo::ui
