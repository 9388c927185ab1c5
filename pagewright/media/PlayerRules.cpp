#include "pagewright/media/PlayerRules.h"

#include <QStringList>

#include <limits>

namespace pagewright {

namespace {

bool holdsPath(const QString& currentFile, const QString& url)
{
    if (url.contains(currentFile)) return true;
    QString slashed = currentFile;
    slashed.replace(u'\\', u'/');
    return url.contains(slashed);
}

bool holdsAnyMark(const QString& url, std::initializer_list<const char*> marks)
{
    for (const char* mark : marks)
        if (url.contains(QLatin1String(mark), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

QString extensionOf(const QString& path)
{
    const qsizetype nameStart = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < nameStart ? QString() : path.mid(dot);
}

bool documentNavigationCounts(const QString& currentFile, const QString& currentExtension, const QString& url)
{
    if (currentExtension.compare(QLatin1String(".htm"), Qt::CaseInsensitive) == 0 ||
        currentExtension.compare(QLatin1String(".html"), Qt::CaseInsensitive) == 0)
        return true;
    if (currentFile.isEmpty()) return false;
    return holdsPath(currentFile, url) ||
           holdsAnyMark(url, {".doc", ".docx", ".xls", ".xlsx", ".pdf", ".htm", ".html", "http://"});
}

bool presentationNavigationCounts(const QString& currentFile, const QString& url)
{
    if (currentFile.isEmpty()) return false;
    return holdsPath(currentFile, url) || holdsAnyMark(url, {".ppt", ".pps", ".pptx", ".ppsx"});
}

std::vector<int32_t> parseSlideList(const QString& list)
{
    std::vector<int32_t> ids;
    for (const QString& part : list.split(u',')) {
        bool ok = false;
        const int32_t id = part.trimmed().toInt(&ok);
        if (ok) ids.push_back(id);
    }
    return ids;
}

int32_t slideIntervalMs(int64_t secondsPerSlide)
{
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    if (secondsPerSlide <= 0) return 0;
    if (secondsPerSlide > largest / 1000) return int32_t(largest);
    return int32_t(secondsPerSlide * 1000);
}

QString slideTarget(const QString& path, int32_t id) { return QStringLiteral("%1#%2,0,Contents").arg(path).arg(id); }

}  // namespace pagewright
