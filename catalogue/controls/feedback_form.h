// The feedback form of Tesmark.OCX (our stand-in for the control from outside the system): named
// placeholders, fields laid out on a 100 x 100 grid, and the modal form with Print and Close.
//
// Usage: form.setPlaceholder("$$Model$$", "Brisa"); form.addField(0, 0, 99, 10, "Feedback", 1);
// form.show(). A field's text shows, in place of each placeholder set before the field was added,
// that placeholder's value; values are inserted as they are (a value holding another
// placeholder's name stays as it is). show() runs the form through the dialog service (kind
// "form", answers "Print" and "Close") and prints through the printer service until Close.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tesmark {

struct Field {
    int x = 0, y = 0, width = 0, height = 0; // on the 100 x 100 grid
    std::string text;                        // placeholders already replaced
    int kind = 0;                            // 1 title, 2 date line, 0 ordinary block
};

class FeedbackForm {
public:
    void setPlaceholder(const std::string& name, const std::string& value);
    void addField(int x, int y, int width, int height, const std::string& text, int kind);
    const std::vector<Field>& fields() const { return m_fields; }

    // Builds the form's widget at `widthPixels` (its height follows from the grid).
    QWidget* buildWidget(QWidget* parent, int widthPixels) const;
    // Shows the form modally until the user closes it; prints on each Print.
    void show(QWidget* parent) const;

private:
    std::vector<std::pair<std::string, std::string>> m_placeholders; // in the order set
    std::vector<Field> m_fields;
};

} // namespace tesmark
