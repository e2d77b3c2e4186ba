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

std::string formatMessage(std::string_view format, std::initializer_list<std::string> arguments)
{
    std::string result;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')
            && next != arguments.end()) {
            result += *next++;
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

} // namespace vantor::viewer
