#include "framework/program_icons.h"

#include <QFile>

// The resource file sits in a static library, so its initialiser is called by name.
static void initProgramIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace kvo::ui {

QIcon programIcon(int id)
{
    static const bool initialised = (initProgramIcons(), true);
    (void)initialised;
    const QString path = QStringLiteral(":/kvo/icons/%1.png").arg(id);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace kvo::ui
