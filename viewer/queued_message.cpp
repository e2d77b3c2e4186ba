#include "viewer/queued_message.h"

#include "viewer/message_box.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vantor::viewer {

void queueErrorBox(const std::string& text)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [text] { WidErrorBox(text); }, Qt::QueuedConnection);
        return;
    }
    WidErrorBox(text);
}

} // namespace vantor::viewer
