// The library's error and warning boxes through the message service.
#include "viewer/message_box.h"

#include "messages/messages.h"

namespace vantor::viewer {

void WidErrorBox(const std::string& text)
{
    messages::messageBox(text, std::string(), messages::Buttons::Ok, messages::Icon::Error);
}

void WidWarningBox(const std::string& text)
{
    messages::messageBox(text, std::string(), messages::Buttons::Ok, messages::Icon::Warning);
}

} // namespace vantor::viewer
