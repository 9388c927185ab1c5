#include "platform/desktop/Settings.h"

#include <QUrl>
#include "platform/desktop/XdgFolders.h"

namespace pw::desktop {

std::optional<SettingsFile> hiveFile(int32_t hive)
{
    const char* name = nullptr;
    switch (hive) {
        case hive::kClassesRoot: name = "HKEY_CLASSES_ROOT"; break;
        case hive::kCurrentUser: name = "HKEY_CURRENT_USER"; break;
        case hive::kLocalMachine: name = "HKEY_LOCAL_MACHINE"; break;
        case hive::kUsers: name = "HKEY_USERS"; break;
        case hive::kCurrentConfig: name = "HKEY_CURRENT_CONFIG"; break;
        default: return std::nullopt;
    }
    return SettingsFile(xdg::programConfigFolder() + QStringLiteral("/registry/") + QLatin1StringView(name) +
                        QStringLiteral(".ini"));
}

SettingsFile applicationSettingsFile(const QString& application)
{
    // "~" is unreserved for URLs but not wanted in a file name here.
    const QByteArray name = QUrl::toPercentEncoding(application, {}, "~");
    return SettingsFile(xdg::programConfigFolder() + u'/' + QString::fromLatin1(name) + QStringLiteral(".ini"));
}

QString GetSetting(const QString& application, const QString& section, const QString& key, const QString& defaultValue)
{
    if (application.isEmpty()) return defaultValue;
    const std::optional<StoredValue> v = applicationSettingsFile(application).value(section, key);
    return v && v->type == regtype::kSz ? v->text : defaultValue;
}

bool SaveSetting(const QString& application, const QString& section, const QString& key, const QString& value)
{
    if (application.isEmpty() || section.isEmpty() || key.isEmpty()) return false;
    return applicationSettingsFile(application).setValue(section, key, StoredValue::fromText(value));
}

bool DeleteSetting(const QString& application, const QString& section, const std::optional<QString>& key)
{
    if (application.isEmpty() || section.isEmpty()) return false;
    SettingsFile file = applicationSettingsFile(application);
    return key ? file.deleteValue(section, *key) : file.deleteTree(section);
}

}  // namespace pw::desktop
