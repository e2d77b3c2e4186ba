/*
 * Builds, in code, the two dialog templates the program supplies itself, and hands them out by id.
 * A small helper fills one control entry from its id, class, styles, position and size. Two
 * builder functions lay out the one-line prompt and the three-field price text dialog.
 * builtinTemplate builds each template once and returns a pointer to it.
 */
#include "framework/builtin_templates.h"

namespace kvo::ui {

using vantor::resources::DialogControl;
using vantor::resources::DialogTemplate;

namespace {

// `text` defaults to empty for controls that show no caption, such as the edit fields.
DialogControl control(int id, const char* kind, std::vector<std::string> styles, int x, int y, int width, int height,
                      const char* text = "")
{
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.styles = std::move(styles);
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

DialogTemplate promptTemplate()
{
    DialogTemplate t;
    t.caption = "Dialog";
    t.width = 248;
    t.height = 58;
    // The prompt has the label 433 above the single edit 424, with buttons 1 (OK, the default) and
    // 2 (Cancel) stacked at its right.
    t.controls = {
        control(424, "edit", {"WS_TABSTOP", "WS_BORDER", "ES_AUTOHSCROLL"}, 18, 22, 161, 13),
        control(1, "button", {"BS_DEFPUSHBUTTON", "WS_TABSTOP", "WS_GROUP"}, 191, 7, 50, 14, "OK"),
        control(2, "button", {"BS_PUSHBUTTON", "WS_TABSTOP"}, 191, 24, 50, 14, "Cancel"),
        control(433, "static", {}, 7, 7, 157, 11, "Label"),
    };
    return t;
}

DialogTemplate priceTextTemplate()
{
    // The three edits share one style list: multi-line, keeping Return, scrolling vertically.
    const std::vector<std::string> text = {"WS_TABSTOP",   "WS_BORDER",     "WS_VSCROLL",
                                           "ES_MULTILINE", "ES_WANTRETURN", "ES_AUTOVSCROLL"};
    const std::vector<std::string> fontButton = {"BS_PUSHBUTTON", "WS_TABSTOP"};
    DialogTemplate t;
    t.caption = "Total Price Text";
    t.width = 260;
    t.height = 150;
    // Each edit is paired with the "F" button at the same y to its right: 424 with 3, 488 with 5,
    // 489 with 4.
    t.controls = {
        control(424, "edit", text, 7, 7, 196, 36),
        control(3, "button", fontButton, 209, 7, 16, 14, "F"),
        control(488, "edit", text, 7, 47, 196, 36),
        control(5, "button", fontButton, 209, 47, 16, 14, "F"),
        control(489, "edit", text, 7, 87, 196, 36),
        control(4, "button", fontButton, 209, 87, 16, 14, "F"),
        control(1, "button", {"BS_DEFPUSHBUTTON", "WS_TABSTOP", "WS_GROUP"}, 147, 129, 50, 14, "OK"),
        control(2, "button", {"BS_PUSHBUTTON", "WS_TABSTOP"}, 203, 129, 50, 14, "Cancel"),
    };
    return t;
}

} // namespace

const DialogTemplate* builtinTemplate(std::uint32_t id)
{
    // Both templates are built on the first call and kept as statics, so the returned pointers
    // stay valid for the whole run.
    static const DialogTemplate prompt = promptTemplate();
    static const DialogTemplate priceText = priceTextTemplate();
    if (id == kPromptTemplate)
        return &prompt;
    if (id == kPriceTextTemplate)
        return &priceText;
    return nullptr;
}

} // namespace kvo::ui
