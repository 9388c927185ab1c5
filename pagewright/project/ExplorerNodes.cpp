#include "pagewright/project/ExplorerNodes.h"

#include "platform/Variant.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace pagewright::project {

QString nodeTag(int32_t type, const QString& path) { return QString::number(type) + path; }

NodeInfo nodeInfoOf(const QString& tag)
{
    NodeInfo info;
    if (tag.isEmpty() || !tag[0].isDigit() || tag[0].unicode() > u'9') return info;
    info.Type = tag[0].unicode() - u'0';
    info.Path = tag.mid(1);
    info.Ext = extensionOf(info.Path);
    return info;
}

bool sameNodeInfo(const NodeInfo& a, const NodeInfo& b)
{
    return a.Type == b.Type && a.Path.compare(b.Path, Qt::CaseInsensitive) == 0 &&
           a.Ext.compare(b.Ext, Qt::CaseInsensitive) == 0;
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString extensionOf(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString stemOf(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString folderOf(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

QString withSlash(const QString& path) { return path.endsWith(u'/') ? path : path + u'/'; }

QString filterForExtension(const QString& ext)
{
    const auto is = [&](std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == QLatin1String(e); });
    };
    if (is({".xls", ".xlsx"})) return QStringLiteral("MsExcel文档|*") + ext;
    if (is({".doc", ".docx"})) return QStringLiteral("MsWord文档|*") + ext;
    if (is({".ppt", ".pps", ".pptx", ".ppsx"})) return QStringLiteral("幻灯片文档|*") + ext;
    return ext.mid(1) + QStringLiteral("|*") + ext;
}

QString uniqueChildName(const QStringList& childTexts, const QString& folder, const QString& base, const QString& ext)
{
    const QString firstStem = ext.isEmpty() ? base : base.left(base.size() - ext.size());
    const auto onDisk = [&](const QString& name) {
        struct stat info {};
        return ::lstat(QFile::encodeName(withSlash(folder) + name).constData(), &info) == 0;
    };
    QString stem = firstStem;
    for (int n = 1;; ++n) {
        const bool taken = std::any_of(childTexts.begin(), childTexts.end(), [&](const QString& text) {
            const QString cut = !ext.isEmpty() && text.endsWith(ext) ? text.left(text.size() - ext.size()) : text;
            return cut == stem;
        });
        if (!taken && !onDisk(stem + ext)) return stem + ext;
        stem = firstStem + u' ' + QString::number(n);
    }
}

int greyLevel(QRgb colour)
{
    const double level = (9798.0 * qRed(colour) + 19235.0 * qGreen(colour) + 3735.0 * qBlue(colour)) / 32768.0;
    return std::clamp(int(pw::roundHalfEven(level)), 0, 255);
}

QImage greyed(const QImage& picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int level = greyLevel(row[x]);
            row[x] = qRgba(level, level, level, qAlpha(row[x]));
        }
    }
    return out;
}

bool isHelpCenterPath(const QString& path, const QString& usersFolder)
{
    return path.startsWith(withSlash(usersFolder) + QStringLiteral("HelpCenter"), Qt::CaseInsensitive);
}

void sortByName(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString fa = lastComponent(a).toCaseFolded(), fb = lastComponent(b).toCaseFolded();
        if (fa != fb) return fa < fb;
        return a < b;
    });
}

namespace {

class DiskListing final : public FolderListing {
public:
    QStringList folders(const QString& folder) override { return list(folder, QDir::Dirs); }
    QStringList files(const QString& folder) override { return list(folder, QDir::Files | QDir::System); }

private:
    static QStringList list(const QString& folder, QDir::Filters kind)
    {
        QDir dir(folder);
        QStringList out;
        for (const QString& name : dir.entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort)) {
            const QString path = withSlash(folder) + name;
            // Special files (a FIFO, a socket, a device) are files to the
            // tree; a folder link is a folder.
            if ((kind & QDir::Files) && QFileInfo(path).isDir()) continue;
            out << path;
        }
        sortByName(out);
        return out;
    }
};

std::shared_ptr<FolderListing>& installedListing()
{
    static std::shared_ptr<FolderListing> listing = std::make_shared<DiskListing>();
    return listing;
}

}  // namespace

std::shared_ptr<FolderListing> diskListing() { return std::make_shared<DiskListing>(); }

FolderListing& folderListing() { return *installedListing(); }

void installFolderListing(std::shared_ptr<FolderListing> listing)
{
    installedListing() = listing ? std::move(listing) : std::make_shared<DiskListing>();
}

}  // namespace pagewright::project
