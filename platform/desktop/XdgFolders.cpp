#include "platform/desktop/XdgFolders.h"

#include <QDir>

namespace pw::desktop::xdg {

namespace {

QString xdgBaseFolder(const char* variable, const QString& underHome)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value is invalid by the rules and is ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + underHome);
}

}  // namespace

QString configHome() { return xdgBaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString dataHome() { return xdgBaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")); }

QString programConfigFolder() { return configHome() + QStringLiteral("/pagewright"); }

}  // namespace pw::desktop::xdg
