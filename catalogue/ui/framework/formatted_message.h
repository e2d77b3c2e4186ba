// A message box whose text is a numbered text of the running language with its printf conversions
// filled in. The box keeps the text's id, as a box shown by id does.
#pragma once

#include "base/format.h"
#include "messages/messages.h"

#include <cstdint>
#include <initializer_list>

namespace kvo::ui {

vantor::messages::Answer MessageBoxFormatted(std::uint32_t stringId, std::initializer_list<vantor::FormatArg> args,
                                             vantor::messages::Buttons buttons = vantor::messages::Buttons::Ok,
                                             vantor::messages::Icon icon = vantor::messages::Icon::None);

} // namespace kvo::ui
