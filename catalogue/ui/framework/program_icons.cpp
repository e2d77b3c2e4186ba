#include "framework/program_icons.h"

#include "framework/svg_icon_engine.h"

#include <QFile>

// The resource file sits in a static library, so its initialiser is called by name.
static void initProgramIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace kvo::ui {

namespace {

void ensureResources()
{
    static const bool initialised = (initProgramIcons(), true);
    (void)initialised;
}

} // namespace

QIcon programIcon(int id)
{
    ensureResources();
    const QString path = QStringLiteral(":/kvo/icons/%1.png").arg(id);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon commandIcon(int commandId)
{
    ensureResources();
    const QString path = QStringLiteral(":/kvo/toolbar/%1.svg").arg(commandId);
    return QFile::exists(path) ? QIcon(new SvgIconEngine(path)) : QIcon();
}

} // namespace kvo::ui
