/*
 * Shows a message box whose text is a language string with its arguments formatted in; the string
 * id travels with the request alongside the text.
 */
#include "framework/formatted_message.h"

#include "core/language_texts.h"

namespace kvo::ui {

vantor::messages::Answer MessageBoxFormatted(std::uint32_t stringId, std::initializer_list<vantor::FormatArg> args,
                                             vantor::messages::Buttons buttons, vantor::messages::Icon icon)
{
    vantor::messages::MessageBoxRequest box;
    box.text = vantor::formatText(LoadString(stringId), args);
    box.buttons = buttons;
    box.icon = icon;
    box.stringId = stringId;
    return vantor::messages::messageBox(box);
}

} // namespace kvo::ui
