#include "sheetcraft/model/ItemFiles.h"

#include "platform/Error.h"
#include "platform/GuidText.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <cstdio>

namespace sheetcraft {

namespace {
constexpr int kLongestItemFileName = 255;  // bytes of one name in the file system

// Which package and key wrote each item file of this process.
struct WrittenItem {
    QString package, key;
    bool operator==(const WrittenItem&) const = default;
};

QHash<QString, WrittenItem>& itemFilesWritten()
{
    static QHash<QString, WrittenItem> written;
    return written;
}

// The item written to a temporary name of the folder, then renamed over
// target; false leaves nothing behind.
bool writeItemAs(IDataStorage& store, const QString& key, const QString& folder, const QString& target)
{
    QTemporaryFile temp(folder + QStringLiteral(".item-XXXXXX"));
    if (!temp.open()) return false;  // made exclusively, mode 0600
    const QString tempPath = temp.fileName();
    temp.close();
    bool written = false;
    try {
        written = store.SaveItemToFile(pw::Variant(key), tempPath);
    } catch (const pw::Error&) {
        written = false;
    }
    // The store may have renamed a file of its own over the name.
    written = written && QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner) &&
              std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) == 0;
    if (written) temp.setAutoRemove(false);
    return written;
}

}  // namespace

QString packageItemFile(const pw::Ref<IDataStorage>& store, const QString& key)
{
    const QString folder = modMain::GetTempFolder();
    const QString name = itemFileNameOf(key);
    if (!store || folder.isEmpty() || name.isEmpty()) return {};
    const WrittenItem item{QFileInfo(store->Path()).absoluteFilePath(), key};
    QHash<QString, WrittenItem>& written = itemFilesWritten();
    QString target = folder + name;
    const auto held = written.constFind(target);
    if (held != written.cend() && held->package != item.package) {
        // Another package's item holds the name: this one's own name beside it.
        target.clear();
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            if (it.value() == item) target = it.key();
        if (target.isEmpty()) {
            const qsizetype dot = name.lastIndexOf(u'.');
            const QString stem = dot <= 0 ? name : name.left(dot), extension = dot <= 0 ? QString() : name.mid(dot);
            target = folder + stem + u'-' + pw::newGuidText().mid(1, 8) + extension;
        }
    }
    if (written.value(target) == item && QFileInfo(target).isFile()) return target;
    if (!writeItemAs(*store, key, folder, target)) return {};
    written.insert(target, item);
    return target;
}

QString itemFileNameOf(const QString& key)
{
    QString name;
    for (const QChar c : key) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) continue;
        if (QStringLiteral("/\\:*?\"<>|").contains(c)) continue;
        name += c;
    }
    while (name.contains(QLatin1String(".."))) name.remove(QLatin1String(".."));
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name.toUtf8().size() > kLongestItemFileName) return {};
    return name;
}

}  // namespace sheetcraft
