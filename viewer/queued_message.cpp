/*
 * Both overloads post the box to the application object as a queued call, so it opens later from
 * the event loop; without an application object it opens at once.
 */
#include "viewer/queued_message.h"

#include "viewer/message_box.h"

#include "messages/messages.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vantor::viewer {

void queueErrorBox(const std::string& text)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The text is captured by value because the caller's string may be gone when the queued
        // call runs.
        QMetaObject::invokeMethod(
            app, [text] { WidErrorBox(text); }, Qt::QueuedConnection);
        return;
    }
    WidErrorBox(text);
}

void queueErrorBox(const std::string& text, const std::string& caption)
{
    const auto show = [text, caption] {
        messages::messageBox(text, caption, messages::Buttons::Ok, messages::Icon::Error);
    };
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
        return;
    }
    show();
}

} // namespace vantor::viewer
