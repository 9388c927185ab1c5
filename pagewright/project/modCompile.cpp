// Packing a start page into a package: the walk over pages, objects and
// files, the package's items and the rewritten references.

#include "pagewright/project/modCompile.h"

#include "pagewright/project/FileOperations.h"

#include "keelbase/core/Paths.h"
#include "platform/Error.h"
#include "platform/GuidText.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/window/Dialogs.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <sys/stat.h>

#include <cerrno>

namespace pagewright::project::modCompile {

namespace {

using pw::Ref;
using pw::Variant;
using sheetcraft::IDataStorage;
using sheetcraft::IWSObject;

constexpr qint64 kLargestStoredFile = 1048576;
const QString kPackSource = QStringLiteral("Pagewright.modCompile");
const QString kPackCrLf = QStringLiteral("\r\n");

// What one Pack call works on: the package folder, its store and the two
// parallel packing lists (key i was given to the file at path i).
struct Packing {
    QString folder;  // the package folder, local form without a trailing "/"
    Ref<IDataStorage> store;
    QStringList keys, paths;

    QString keyOf(const QString& path) const
    {
        const qsizetype i = paths.indexOf(path);  // plain equality of the path texts
        return i < 0 ? QString() : keys[i];
    }
    bool has(const QString& path) const { return paths.contains(path); }
    void note(const QString& key, const QString& path)
    {
        keys << key;
        paths << path;
    }
};

bool endsWithNoCase(const QString& text, const QString& end) { return text.endsWith(end, Qt::CaseInsensitive); }

QString newPageKey() { return pw::newGuidText() + QStringLiteral(".pg"); }

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString indexKey(IDataStorage& store) { return QString::number(store.ItemsCount()); }

bool PackPage(Packing& p, const QString& sPagePath, QString sKey);

// Stores the file once, or copies a large non-picture into "Datas"; answers
// its key, or "" when the file does not exist.
QString PackFile(Packing& p, const QString& sPath, bool bCompress, int32_t lKind)
{
    if (!fileExists(sPath)) return {};
    if (p.has(sPath)) return p.keyOf(sPath);
    const QFileInfo info(sPath);
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString lower = extension.toLower();
    const QString category = lower.mid(1);
    QString key;
    int32_t type = sheetcraft::qoStITypeFile;
    bool stored = true;
    if (lower == u".bmp" || lower == u".jpg" || lower == u".jpeg" ||
        (lower == u".gif" && lKind == sheetcraft::qoIWSPicture)) {
        key = indexKey(*p.store);
        type = sheetcraft::qoStITypeImage | sheetcraft::qoStITypeFile;
    } else if (lower == u".png") {
        key = indexKey(*p.store);
        type = sheetcraft::qoStITypePng | sheetcraft::qoStITypeFile;
    } else if (info.size() > kLargestStoredFile) {
        // Too large for the package: a copy beside it, named by its key.
        key = QStringLiteral("Datas\\") + pw::newGuidText() + extension;
        const QString copy = p.folder + u'/' + keelbase::paths::toLocal(key);
        QFile::remove(copy);
        if (!QFile::copy(sPath, copy))
            pw::raise(pw::err::kPathFileAccess, kPackSource, QStringLiteral("无法复制文件 %1").arg(sPath));
        stored = false;
    } else {
        key = pw::newGuidText() + extension;
    }
    if (stored)
        p.store->AddFile(key, sPath, type, Variant(category), Variant(QString()), Variant(bCompress));
    p.note(key, sPath);
    return key;
}

// A reference to a file takes the key it was packed under, or is cleared.
void setPackedFile(const Ref<sheetcraft::Url>& url, const QString& key)
{
    if (key.isEmpty())
        url->SetValue(sheetcraft::qoSrcUnknown, QString());
    else
        url->SetValue(sheetcraft::qoSrcFile, key);
}

// A link to a page file takes that page's key (packing it when it is new),
// or an empty value when the page file does not exist.
void PackPageLink(Packing& p, const Ref<sheetcraft::Url>& url)
{
    const QString value = url->value();
    if (!endsWithNoCase(value, QStringLiteral(".pg"))) return;
    QString key;
    if (fileExists(value)) {
        key = p.keyOf(value);
        if (key.isEmpty()) {
            key = newPageKey();
            PackPage(p, value, key);
        }
    }
    url->Letvalue(key);
}

void packText(Packing& p, const QString& sPageKey, const Ref<sheetcraft::Text>& text)
{
    if (text->GetText().isEmpty()) return;
    if (text->GetText().size() > 20 && text->IsTag()) text->LetIsTag(false);
    int32_t type = sheetcraft::qoStITypeText;
    if (text->IsTag()) {
        const Ref<sheetcraft::SuperLink> link = text->SuperLink();
        link->LetAction(sheetcraft::qoSLANone);
        link->Url()->Letvalue(QString());
        type |= sheetcraft::qoStITypeTag;
    }
    if (text->IsRichText() && endsWithNoCase(text->GetText(), QStringLiteral(".rtf"))) {
        if (fileExists(text->GetText())) {
            // Read as the main window's rich-text box reads it: a file it
            // refuses fails the packing with its reason.
            pw::RichTextBox box;
            box.LoadFile(text->GetText());
            text->LetText(box.TextRTF());
        } else {
            text->LetText(QString());
        }
    }
    p.store->AddText(indexKey(*p.store), text->GetText(), type, Variant(QStringLiteral("text")), Variant(sPageKey),
                     Variant(true));
    text->LetText(QString::number(p.store->ItemsCount() - 1));
}

bool isMediaKind(int32_t kind)
{
    switch (kind) {
    case sheetcraft::qoIWSPGif:
    case sheetcraft::qoIWSPPPT:
    case sheetcraft::qoIWSPWord:
    case sheetcraft::qoIWSPExcel:
    case sheetcraft::qoIWSPPdf:
    case sheetcraft::qoIWSPHtml:
    case sheetcraft::qoIWSPFlash:
    case sheetcraft::qoIWSPVideo:
        return true;
    default:
        return false;
    }
}

void PackObjectContent(Packing& p, const QString& sPageKey, const Ref<IWSObject>& obj)
{
    const int32_t kind = obj->GetType();
    if (kind == sheetcraft::qoIWSText) {
        if (const Ref<sheetcraft::Text> text = pw::refCast<sheetcraft::Text>(obj)) packText(p, sPageKey, text);
    } else if (kind == sheetcraft::qoIWSPicture || isMediaKind(kind)) {
        const Ref<sheetcraft::Url> url = obj->Url();
        if (url && !url->value().isEmpty()) {
            const bool compress = kind == sheetcraft::qoIWSPicture && endsWithNoCase(url->value(), QStringLiteral(".bmp"));
            setPackedFile(url, PackFile(p, url->value(), compress, kind));
        }
    }
    const Ref<sheetcraft::SuperLink> link = obj->SuperLink();
    if (!link) return;
    const Ref<sheetcraft::Url> target = link->Url();
    if (!target->value().isEmpty() && !endsWithNoCase(target->value(), QStringLiteral(".pg")))
        setPackedFile(target, PackFile(p, target->value(), false, kind));
}

void PackObject(Packing& p, const QString& sPageKey, const Ref<IWSObject>& obj)
{
    if (!obj) return;
    PackObjectContent(p, sPageKey, obj);
    if (const Ref<sheetcraft::SuperLink> link = obj->SuperLink();
        link && link->Action() == sheetcraft::qoSLALaunchAFile) {
        PackPageLink(p, link->Url());
        if (link->Url()->value().isEmpty()) link->LetAction(sheetcraft::qoSLANone);
    }
    if (obj->GetType() == sheetcraft::qoIWCombination && !obj->Templete().isEmpty() && obj->Url() &&
        !obj->Url()->value().isEmpty())
        PackPageLink(p, obj->Url());
    if (const Ref<sheetcraft::WsObjects> children = obj->Children())
        for (int32_t i = 0; i < children->Count(); ++i) PackObject(p, sPageKey, children->Item(i));
}

// Stores the page (once) under sKey after the items of everything it
// reaches; false when the page file does not exist. A page file that does
// not read as a page raises.
bool PackPage(Packing& p, const QString& sPagePath, QString sKey)
{
    if (!fileExists(sPagePath)) return false;
    if (p.has(sPagePath)) return true;
    if (sKey.isEmpty()) sKey = newPageKey();
    p.note(sKey, sPagePath);

    // The page's references read with the process-wide provider (full paths).
    sheetcraft::modCreator::PageFileRead read = sheetcraft::modCreator::readPageFile(sPagePath, true);
    if (!read.page)
        pw::raise(pw::err::kInvalidFileFormat, kPackSource,
                  QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(sPagePath),
                                               sheetcraft::modCreator::problemText(read)));
    const Ref<sheetcraft::Page> page = read.page;
    page->LetGUID(QString(sKey).remove(QStringLiteral(".pg"), Qt::CaseInsensitive));
    if (const Ref<IWSObject> image = page->Image()) PackObjectContent(p, sKey, image);
    if (const Ref<sheetcraft::WsObjects> children = page->Children())
        for (int32_t i = 0; i < children->Count(); ++i) PackObject(p, sKey, children->Item(i));

    Variant bytes = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(Ref<pw::Object>(page));
    if (!bytes.isByteArray() || bytes.toBytes().isEmpty())
        pw::raise(pw::err::kInvalidFileFormat, kPackSource, QStringLiteral("页面无法写入打包文件"));
    p.store->AddByteArray(sKey, bytes, sheetcraft::qoStITypePg | sheetcraft::qoStITypeFile, Variant(QStringLiteral("pg")),
                          Variant(page->Caption() + u'|' + page->Memo()), Variant(true));
    Variant thumbnail = Variant::fromBytes(read.thumbnail.value_or(QByteArray()));
    p.store->AddByteArray(sKey + QStringLiteral(".1"), thumbnail,
                          sheetcraft::qoStITypePgThumbnailImage | sheetcraft::qoStITypeFile,
                          Variant(QStringLiteral("pgimg")), Variant(QString()), Variant(false));
    return true;
}

// Compile mode and the hourglass for the walk, given back on every way out.
class WalkScope {
public:
    WalkScope()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            cursor_ = true;
        }
        sheetcraft::uiStatic()->LetMode(sheetcraft::qoUICompile);
    }
    ~WalkScope()
    {
        sheetcraft::uiStatic()->LetMode(sheetcraft::qoUINormal);
        if (cursor_) QGuiApplication::restoreOverrideCursor();
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    bool cursor_ = false;
};

// Removes the package folder this call made unless the packing succeeded.
class MadeFolder {
public:
    explicit MadeFolder(QString path) : path_(std::move(path)) {}
    ~MadeFolder()
    {
        if (!kept_ && !path_.isEmpty()) QDir(path_).removeRecursively();
    }
    void keep() { kept_ = true; }
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;

private:
    QString path_;
    bool kept_ = false;
};

// mkdir of one folder (its parent must exist); the system's reason on failure.
QString makeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return {};
    return fileops::systemErrorText(errno);
}

}  // namespace

QString startPageKey() { return QStringLiteral("{0F23E07F-2238-4828-B322-8B159BEB9EAE}.pg"); }

QString Pack(const QString& sStartPage, const QString& sTarget, bool bHighQuality,
             const std::function<void(const QString& packageFile)>& addFile)
{
    namespace dialogs = pw::window::dialogs;
    const bool canNotSaveAs =
        dialogs::service().messageBox(QStringLiteral("打包的文档在预演时，是否允许用户另存页面内容？"), QString(),
                                      dialogs::Buttons::YesNo, dialogs::Icon::None, -1) == dialogs::Answer::No;

    const QString lowerTarget = sTarget.toLower();
    int kind = 0;
    if (lowerTarget.endsWith(QStringLiteral(".pgst")))
        kind = 1;
    else if (lowerTarget.endsWith(QStringLiteral(".pgst2")))
        kind = 2;
    if (kind == 0)
        return QStringLiteral("创建打包目录不成功，打包失败！") + kPackCrLf +
               QStringLiteral("打包文件的扩展名必须是 .pgst 或 .pgst2");
    if (!fileExists(sStartPage)) return QStringLiteral("当前起始页面不存在，请重新选择起始页面！");

    const QString folder = QDir::cleanPath(sTarget.left(sTarget.size() - (kind == 1 ? 5 : 6)));
    if (QFileInfo(folder).isDir()) return QStringLiteral("目标包目录已经存在，打包失败！");
    if (const QString why = makeFolder(folder); !why.isEmpty())
        return QStringLiteral("创建打包目录不成功，打包失败！") + kPackCrLf + why;
    MadeFolder made(folder);
    if (const QString why = makeFolder(folder + QStringLiteral("/Datas")); !why.isEmpty())
        return QStringLiteral("创建打包目录不成功，打包失败！") + kPackCrLf + why;

    const QString packageFile = folder + (kind == 1 ? QStringLiteral("/起始页.pgst") : QStringLiteral("/起始页.pgst2"));
    {
        WalkScope walk;
        Packing p;
        p.folder = folder;
        p.store = kind == 1 ? sheetcraft::newQoStorage() : sheetcraft::newDbStorage2();
        if (!p.store->OpenIt(packageFile))
            return QStringLiteral("创建打包文件不成功，打包失败！") + kPackCrLf +
                   QStringLiteral("无法创建文件 %1").arg(QDir::toNativeSeparators(packageFile));
        try {
            const auto header = [&](const QString& key, const QString& value, bool compress) {
                p.store->AddText(key, value, sheetcraft::qoStITypeText, Variant(QString()), Variant(QString()),
                                 Variant(compress));
            };
            header(QStringLiteral("Header"), QStringLiteral("PagePackage"), true);
            header(QStringLiteral("Version"), QStringLiteral("1.0.0.0"), true);
            header(QStringLiteral("IsHighQuality"), bHighQuality ? QStringLiteral("1") : QStringLiteral("0"), false);
            header(QStringLiteral("CanNotSaveAs"), canNotSaveAs ? QStringLiteral("True") : QStringLiteral("False"),
                   false);
            PackPage(p, sStartPage, startPageKey());
            p.store->Flush();
            p.store->CloseIt();
        } catch (const pw::Error& e) {
            p.store->CloseIt();
            return QStringLiteral("打包失败！") + kPackCrLf + e.description();
        } catch (const std::bad_alloc&) {
            p.store->CloseIt();
            return QStringLiteral("打包失败！") + kPackCrLf + pw::standardErrorText(pw::err::kOutOfMemory);
        }
    }
    made.keep();
    if (addFile) addFile(packageFile);
    return {};
}

}  // namespace pagewright::project::modCompile
