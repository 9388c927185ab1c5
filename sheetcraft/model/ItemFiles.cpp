#include "sheetcraft/model/ItemFiles.h"

namespace sheetcraft {

namespace {
constexpr int kLongestItemFileName = 255;  // bytes of one name in the file system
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
