// Dialog templates become widgets at the rectangles Windows would give them, in tab order, with
// their radio groups and the widgets pages put in themselves.
#include "framework/builtin_templates.h"
#include "framework/program_icons.h"
#include "framework/template_builder.h"
#include "ui_test_app.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using vantor::resources::DialogControl;
using vantor::resources::DialogTemplate;

namespace kvo::ui {
namespace {

// Checks that dialog templates measured in dialog units become Qt widgets at the pixel rectangles
// Windows would compute. MulDiv does the rounded scaling, measureBaseUnits and templateFont choose
// the units, and TemplateBuilder::build places every control under a host widget. build returns a
// ControlMap that finds widgets by id, by radio group, or in template order. A builder may be
// given a factory for one id in place of its own widget. The template tests run on the built-in
// prompt, on small hand-made templates, and on every dialog of two shipped bundles, and the file
// ends with the program's own icons.
TEST(MulDiv, RoundsHalfAwayFromZero)
{
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Each case is number * numerator / denominator rounded half away from zero: 161*6/4 = 241.5
    // gives 242, and -7*6/4 = -10.5 gives -11. A zero denominator yields 0. 100000*100000 does not
    // fit in an int, yet 1e10/7 = 1428571428.57 comes out as 1428571429, so the product must be
    // formed wider than int.
    const Case cases[] = {
        {161, 6, 4, 242}, // 241.5 up
        {22, 13, 8, 36},  // 35.75
        {58, 13, 8, 94},  // 94.25 down
        {7, 6, 4, 11},    // 10.5 up
        {-7, 6, 4, -11},  // -10.5 away from zero
        {-1, 1, 3, 0},    {5, 1, 0, 0}, {100000, 100000, 7, 1428571429},
    };
    // The message prints the operands, so a failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// Worked by hand from the prompt template with base units 6 x 13: x and width times 6/4, y and
// height times 13/8, each rounded to nearest.
TEST(TemplateBuilder, BuildsThePromptTemplateAtWindowsRectangles)
{
    const DialogTemplate* prompt = builtinTemplate(kPromptTemplate);
    ASSERT_TRUE(prompt);
    QDialog host;
    // The map also carries the dialog's pixel size, and the host is resized to match it.
    const ControlMap controls = TemplateBuilder().build(*prompt, &host, DialogBaseUnits{6, 13});
    EXPECT_EQ(controls.size(), QSize(372, 94));
    EXPECT_EQ(host.size(), QSize(372, 94));
    struct Case {
        int id;
        QRect rect;
    };
    // These rectangles repeat the MulDiv cases: a width of 242 is 161 units times 6/4, and a y of
    // 36 is 22 units times 13/8 = 35.75 rounded up.
    const Case cases[] = {
        {424, QRect(27, 36, 242, 21)},
        {1, QRect(287, 11, 75, 23)},
        {2, QRect(287, 39, 75, 23)},
        {433, QRect(11, 11, 236, 18)},
    };
    // Every control is found by its id, sits at its rectangle, and reports the same id back
    // through controlId.
    for (const Case& c : cases) {
        QWidget* widget = controls.item(c.id);
        ASSERT_TRUE(widget) << c.id;
        EXPECT_EQ(widget->geometry(), c.rect) << c.id;
        EXPECT_EQ(controlId(widget), c.id);
    }
    EXPECT_TRUE(controls.itemAs<QLineEdit>(424));
    // Control 1 is the template's default push button.
    EXPECT_TRUE(controls.itemAs<QPushButton>(1)->isDefault());
    EXPECT_EQ(controls.itemAs<QLabel>(433)->text(), "Label");

    // Tab order: 424, 1, 2 and round again; the label takes no focus.
    std::vector<int> order;
    // The walk starts at the edit and takes four tab stops, so the fourth must wrap round to the
    // first.
    QWidget* w = controls.item(424);
    for (int i = 0; i < 4; ++i) {
        order.push_back(controlId(w));
        // A do-while makes at least one step before testing, and it skips widgets without tab
        // focus as well as the host itself.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || w == &host);
    }
    EXPECT_EQ(order, (std::vector<int>{424, 1, 2, 424}));
    EXPECT_EQ(controls.item(433)->focusPolicy(), Qt::NoFocus);
}

// The base width is the average advance of the 52 letters, halved with rounding, and the base
// height is the font's line height. For example, letters 520 pixels wide give 520/26 = 20, and
// (20+1)/2 = 10.
TEST(TemplateBuilder, BaseUnitsComeFromTheTemplateFont)
{
    const QFont font(testing::kTestFontFace, testing::kTestFontPoints);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(measureBaseUnits(font), (DialogBaseUnits{(width / 26 + 1) / 2, metrics.height()}));

    // The bundle's dialog font lays out a template that names none; a template's own font wins.
    const auto bundle = testing::testBundle();
    DialogTemplate own;
    own.font = vantor::resources::DialogFont{"DejaVu Sans Mono", 11};
    // The prompt template names no font, so the bundle's dialog font, DejaVu Sans at 8 points,
    // applies to it.
    EXPECT_EQ(templateFont(*builtinTemplate(kPromptTemplate), bundle->dialogFont()).family(), "DejaVu Sans");
    EXPECT_EQ(templateFont(*builtinTemplate(kPromptTemplate), bundle->dialogFont()).pointSize(), 8);
    EXPECT_EQ(templateFont(own, bundle->dialogFont()).family(), "DejaVu Sans Mono");
    EXPECT_EQ(templateFont(own, bundle->dialogFont()).pointSize(), 11);
}

// The check covers every dialog of both shipped bundles against the same conversion the builder is
// meant to use.
TEST(TemplateBuilder, EveryShippedTemplateControlSitsAtItsConvertedRectangle)
{
    for (const char* name : {"KVO_ENG", "YRN_ENG"}) {
        const auto bundle = testing::shippedBundle(name);
        for (const auto& [id, dialog] : bundle->dialogs()) {
            SCOPED_TRACE(std::string(name) + " template " + std::to_string(id));
            // Units are measured for each template because a template's own font overrides the
            // bundle's font.
            const DialogBaseUnits units = measureBaseUnits(templateFont(dialog, bundle->dialogFont()));
            QWidget host;
            const ControlMap controls = TemplateBuilder().build(dialog, &host, units);
            // controls() has one entry per template control, in template order, each pairing an id
            // with its widget.
            ASSERT_EQ(controls.controls().size(), dialog.controls.size());
            for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
                const DialogControl& c = dialog.controls[i];
                QWidget* widget = controls.controls()[i].second;
                ASSERT_TRUE(widget);
                // Unnamed controls all share kUnnamedControlId, so they are checked only by
                // position, never by id.
                if (c.id != vantor::resources::kUnnamedControlId) {
                    EXPECT_EQ(controls.item(c.id), widget) << c.id;
                }
                // The expected rectangle scales x and width by cx/4, and y and height by cy/8.
                const QRect expected(MulDiv(c.x, units.cx, 4), MulDiv(c.y, units.cy, 8), MulDiv(c.width, units.cx, 4),
                                     MulDiv(c.height, units.cy, 8));
                EXPECT_EQ(widget->pos(), expected.topLeft()) << c.id;
                EXPECT_EQ(widget->width(), expected.width()) << c.id;
                // A combo box is one line high; its template height holds the drop-down list.
                if (qobject_cast<QComboBox*>(widget)) {
                    EXPECT_LE(widget->height(), expected.height()) << c.id;
                } else {
                    EXPECT_EQ(widget->height(), expected.height()) << c.id;
                }
            }
        }
    }
}

// The row of a group box's drawn frame top: the first row, near the right end where no caption
// stands, whose pixel differs from the top row's.
int drawnFrameTop(QGroupBox& box)
{
    // Converting to RGB32 lets pixels compare as plain values.
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The column lies four pixels in from the right edge, past any caption.
    const int x = image.width() - 4;
    // Row 0 is taken as the background above the frame. If no row differs from it, the result is
    // -1.
    for (int y = 1; y < image.height(); ++y)
        if (image.pixel(x, y) != image.pixel(x, 0))
            return y;
    return -1;
}

TEST(TemplateBuilder, EveryButtonInAGroupBoxLiesInsideItsDrawnFrame)
{
    int checked = 0;
    for (const char* name : {"KVO_ENG", "YRN_ENG"}) {
        const auto bundle = testing::shippedBundle(name);
        for (const auto& [id, dialog] : bundle->dialogs()) {
            SCOPED_TRACE(std::string(name) + " template " + std::to_string(id));
            QWidget host;
            const ControlMap controls =
                TemplateBuilder().build(dialog, &host, measureBaseUnits(templateFont(dialog, bundle->dialogFont())));
            // The host is shown and exposed so that the group boxes are laid out and painted as on
            // screen before they are grabbed.
            host.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            for (const auto& [groupId, groupWidget] : controls.controls()) {
                // Hidden group boxes draw no frame and are skipped.
                auto* group = qobject_cast<QGroupBox*>(groupWidget.data());
                if (!group || !group->isVisible())
                    continue;
                // frameTop is in host coordinates. A result of -1 or 0 from drawnFrameTop fails
                // the next assertion.
                const int frameTop = group->y() + drawnFrameTop(*group);
                ASSERT_GT(frameTop, group->y()) << group->title().toStdString();
                for (const auto& [buttonId, widget] : controls.controls()) {
                    auto* button = qobject_cast<QAbstractButton*>(widget.data());
                    // Only check and radio buttons whose top-left corner falls inside the box are
                    // tested. Push buttons are left out.
                    if (!button || qobject_cast<QPushButton*>(button) || !group->geometry().contains(button->pos()))
                        continue;
                    // The allowed area lies 2 pixels in from the sides and the bottom of the box.
                    const QRect inside = group->geometry().adjusted(2, 0, -2, -2);
                    EXPECT_GT(button->y(), frameTop + 1)
                        << button->text().toStdString() << " under the top line of " << group->title().toStdString();
                    EXPECT_TRUE(inside.contains(button->geometry())) << button->text().toStdString();
                    ++checked;
                }
            }
        }
    }
    // The count keeps the test from passing when no button was found inside any group box.
    EXPECT_GT(checked, 10) << "the shipped templates' radio groups were seen";
}

// The control is 40 by 10 dialog units at row 0, and x is set only when it is given.
DialogControl control(int id, const char* kind, std::vector<std::string> styles, int x = 0)
{
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.styles = std::move(styles);
    c.x = x;
    c.width = 40;
    c.height = 10;
    return c;
}

TEST(TemplateBuilder, RadioGroupsRunFromOneGroupFlagToTheNext)
{
    DialogTemplate t;
    // WS_GROUP starts a group at 10, 20, 21 and 30. The edit 20 opens a group with no radios in
    // it, so 21 and 22 form one group and 30 is alone.
    t.controls = {
        control(10, "button", {"BS_AUTORADIOBUTTON", "WS_GROUP", "WS_TABSTOP"}),
        control(11, "button", {"BS_AUTORADIOBUTTON"}),
        control(-1, "static", {}), // a control without the flag stays in the group
        control(12, "button", {"BS_AUTORADIOBUTTON"}),
        control(20, "edit", {"WS_GROUP", "WS_TABSTOP"}),
        control(21, "button", {"BS_AUTORADIOBUTTON", "WS_GROUP"}),
        control(22, "button", {"BS_AUTORADIOBUTTON"}),
        control(30, "button", {"BS_AUTORADIOBUTTON", "WS_GROUP"}),
    };
    QWidget host;
    const ControlMap controls = TemplateBuilder().build(t, &host, DialogBaseUnits{6, 13});
    QButtonGroup* first = controls.radioGroup(10);
    ASSERT_TRUE(first);
    EXPECT_EQ(controls.radioGroup(11), first);
    EXPECT_EQ(controls.radioGroup(12), first);
    EXPECT_NE(controls.radioGroup(21), first);
    EXPECT_EQ(controls.radioGroup(22), controls.radioGroup(21));
    EXPECT_NE(controls.radioGroup(30), controls.radioGroup(21));
    EXPECT_EQ(controls.radioGroup(20), nullptr);
    // 12 is the third radio of its group, so its id is 2. The static control between 11 and 12
    // takes no number.
    EXPECT_EQ(first->id(controls.itemAs<QRadioButton>(12)), 2);

    // Clicking a radio clears the others of its group only.
    controls.itemAs<QRadioButton>(10)->click();
    controls.itemAs<QRadioButton>(21)->click();
    controls.itemAs<QRadioButton>(30)->click();
    controls.itemAs<QRadioButton>(12)->click();
    EXPECT_FALSE(controls.itemAs<QRadioButton>(10)->isChecked());
    EXPECT_TRUE(controls.itemAs<QRadioButton>(12)->isChecked());
    EXPECT_TRUE(controls.itemAs<QRadioButton>(21)->isChecked());
    EXPECT_TRUE(controls.itemAs<QRadioButton>(30)->isChecked());
    // Clicking 22 clears 21 in its own group, while 30 in the next group keeps its check.
    controls.itemAs<QRadioButton>(22)->click();
    EXPECT_FALSE(controls.itemAs<QRadioButton>(21)->isChecked());
    EXPECT_TRUE(controls.itemAs<QRadioButton>(30)->isChecked());
}

// The class is an empty subclass, so the test can tell the substituted widget apart by its type.
class PartList : public QWidget {
public:
    using QWidget::QWidget;
};

TEST(TemplateBuilder, APageMayPutItsOwnWidgetAtAnId)
{
    const auto bundle = testing::shippedBundle("KVO_ENG");
    const DialogTemplate* illustration = bundle->findDialog(1013);
    ASSERT_TRUE(illustration);
    TemplateBuilder builder;
    PartList* made = nullptr;
    // The factory receives the template control and the host as parent, and returns the widget to
    // put at id 1062.
    builder.substitute(1062, [&](const DialogControl& c, QWidget* parent) {
        EXPECT_EQ(c.id, 1062);
        EXPECT_TRUE(c.hasStyle("LBS_WANTKEYBOARDINPUT"));
        made = new PartList(parent);
        return made;
    });
    QWidget host;
    const ControlMap controls = builder.build(*illustration, &host, DialogBaseUnits{6, 13});
    ASSERT_TRUE(made);
    EXPECT_EQ(controls.item(1062), made);
    EXPECT_EQ(controlId(made), 1062);
    const DialogControl* c = illustration->findControl(1062);
    // The builder still positions the substituted widget from the template's rectangle.
    EXPECT_EQ(made->geometry(), dialogRectToPixels(c->x, c->y, c->width, c->height, DialogBaseUnits{6, 13}));
    EXPECT_EQ(made->parentWidget(), &host);
    // A plain QWidget starts with NoFocus, so StrongFocus here must come from the builder.
    EXPECT_EQ(made->focusPolicy(), Qt::StrongFocus);
}

TEST(TemplateBuilder, StylesGiveTheWidgetsTheirWindowsBehaviour)
{
    DialogTemplate t;
    t.controls = {
        control(1095, "edit", {"ES_PASSWORD", "WS_TABSTOP"}),
        control(1097, "edit", {"ES_MULTILINE", "ES_READONLY"}),
        control(1070, "combobox", {"CBS_DROPDOWNLIST"}),
        control(5, "button", {"BS_PUSHBUTTON", "WS_DISABLED"}),
        control(6, "static", {"NOT_VISIBLE"}),
        control(7, "NoSuchClass", {}),
    };
    QWidget host;
    const ControlMap controls = TemplateBuilder().build(t, &host, DialogBaseUnits{6, 13});
    EXPECT_EQ(controls.itemAs<QLineEdit>(1095)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(controls.item(1095)->focusPolicy(), Qt::StrongFocus);
    // Without ES_WANTRETURN, a multiline edit does not take the Return key.
    EXPECT_EQ(controls.item(1097)->property("wantReturn").toBool(), false);
    // A read-only edit without WS_TABSTOP takes focus only by click.
    EXPECT_EQ(controls.item(1097)->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(controls.itemAs<QComboBox>(1070)->isEditable());
    EXPECT_FALSE(controls.item(5)->isEnabled());
    EXPECT_TRUE(controls.item(6)->isHidden());
    // A control of an unknown class still gets a widget, so ids and order stay whole.
    ASSERT_TRUE(controls.item(7));
    EXPECT_FALSE(isKnownControlClass("NoSuchClass"));
    EXPECT_TRUE(isKnownControlClass("systreeview32"));
    // No control in the template has id 8, so the lookup finds nothing.
    EXPECT_EQ(controls.item(8), nullptr);
}

TEST(ProgramIcons, TheNotesAndAllLinesIconsAreTheProgramsOwn)
{
    for (int id : {kNotesIcon, kAllLinesIcon}) {
        const QIcon icon = programIcon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << id;
    }
    // Icon id 425 is not among the program's own icons, so programIcon returns a null icon for it.
    EXPECT_TRUE(programIcon(425).isNull()); // a bundle's icon, not the program's
}

} // namespace
} // namespace kvo::ui
