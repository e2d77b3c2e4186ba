/*
 * Implements the feedback form. setPlaceholder keeps an ordered list of name/value pairs. addField
 * substitutes those pairs into a field's text at the moment the field is added, and clamps its box
 * to the grid. buildWidget turns the stored fields into labels on a grid 100 units wide. show runs
 * that page in a modal dialog through the dialog service and prints it through the printer service
 * on every Print answer. A placeholder set or changed after a field is added never touches that
 * field, because substitution happens only inside addField.
 */
#include "controls/feedback_form.h"

#include "qtui/dialog_service.h"
#include "qtui/printer_service.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmark {

// Empty names are ignored, because an empty name would match at every position without advancing.
// Setting a name again replaces its value in place and keeps its position in the match order.
void FeedbackForm::setPlaceholder(const std::string& name, const std::string& value)
{
    if (name.empty())
        return;
    for (auto& entry : m_placeholders)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    m_placeholders.emplace_back(name, value);
}

void FeedbackForm::addField(int x, int y, int width, int height, const std::string& text, int kind)
{
    // One pass over the text: at each position the first placeholder (in the order set) that
    // starts there is replaced; inserted values are not scanned again.
    std::string out;
    // With $$Model$$ set to Brisa, "$$Model$$$$Model$$" becomes "BrisaBrisa". "half $$Model" stays
    // as it is, because compare on the shorter tail is unequal.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [name, value] : m_placeholders)
            if (text.compare(i, name.size(), name) == 0) {
                out += value;
                i += name.size();
                replaced = true;
                break;
            }
        if (!replaced)
            out += text[i++];
    }
    // Every coordinate is clamped to 0..100, so AddField(80, 10, 140, ...) stores width 100.
    // buildWidget then cuts that width at the grid's edge.
    m_fields.push_back({std::clamp(x, 0, 100), std::clamp(y, 0, 100), std::clamp(width, 0, 100),
                        std::clamp(height, 0, 100), std::move(out), kind});
}

QWidget* FeedbackForm::buildWidget(QWidget* parent, int widthPixels) const
{
    auto* page = new QWidget(parent);
    // One grid unit is widthPixels/100, at least 1. At 800 pixels a unit is 8 pixels wide, and
    // rows are 16 pixels tall, since y and height are doubled below.
    const int unit = std::max(1, widthPixels / 100);
    int bottom = 0;
    for (const Field& f : m_fields) {
        auto* label = new QLabel(QString::fromStdString(f.text), page);
        label->setWordWrap(true);
        // Kind 2 is right-aligned and kind 1 is re-aligned to the centre with a bold font 1.5
        // times larger. Kind 0 gets a box frame, and any other kind is a plain left-aligned label.
        label->setAlignment(f.kind == 2 ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
        if (f.kind == 1) {
            QFont font = label->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.5);
            label->setFont(font);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        } else if (f.kind == 0) {
            label->setFrameShape(QFrame::Box);
        }
        // A width past the grid's edge ends at the edge.
        const int width = std::max(1, std::min(f.width, 100 - f.x));
        label->setGeometry(f.x * unit, f.y * unit * 2, width * unit, std::max(1, f.height) * unit * 2);
        // bottom tracks the lowest field edge in pixels, which becomes the page's height.
        bottom = std::max(bottom, (f.y + std::max(1, f.height)) * unit * 2);
    }
    page->setMinimumSize(100 * unit, bottom);
    page->resize(100 * unit, bottom);
    return page;
}

void FeedbackForm::show(QWidget* parent) const
{
    // The dialog lives on the stack and owns the page and the buttons, so all of them go away when
    // show returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Feedback form"));
    QWidget* page = buildWidget(&dialog, 800);
    auto* print = new QPushButton(QStringLiteral("&Print"), &dialog);
    auto* close = new QPushButton(QStringLiteral("&Close"), &dialog);
    // The buttons only hand an answer to the dialog service; the loop below decides what each
    // answer does.
    QObject::connect(print, &QPushButton::clicked, &dialog, [&dialog] { vantor::qtui::answerDialog(dialog, "Print"); });
    QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { vantor::qtui::answerDialog(dialog, "Close"); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    layout->addLayout(buttons);

    // Each Print answer prints and then runs the dialog again. Any other answer, or none, returns.
    for (;;) {
        const auto answer = vantor::qtui::dialogService()->runDialog(dialog, "form");
        if (!answer || *answer != "Print")
            return;
        // The callback scales the page by the smaller of the two ratios, so it fits the printer's
        // viewport with its proportions kept, and it always reports success.
        vantor::qtui::PrintJob job{"Feedback form", true, [page](QPrinter& printer) {
                                       QPainter painter(&printer);
                                       const QRect area = painter.viewport();
                                       const double scale = std::min(double(area.width()) / page->width(),
                                                                     double(area.height()) / page->height());
                                       painter.scale(scale, scale);
                                       page->render(&painter);
                                       return true;
                                   }};
        vantor::qtui::printerService()->print(job);
    }
}

} // namespace tesmark
