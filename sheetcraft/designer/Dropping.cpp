// Dropping files, registered paths and dragged data onto the page.
//
// One decision (DecideDrop) runs on every drag-over, where it selects the
// layer under the pointer and refuses what would do nothing, and again on
// the drop, which carries it out. Dropped files are checked before they
// become objects: only a regular file (links followed) counts as a file,
// and a file that would become a picture or a text must be one the object
// can really hold. Each path is checked once per drag.

#include "sheetcraft/designer/UI.h"

#include "keelbase/core/Paths.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/DragData.h"
#include "platform/SystemClipboard.h"
#include "platform/graphics/GdipImage.h"
#include "platform/window/Dialogs.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/ChildPages.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

namespace sheetcraft {

namespace {

namespace cf = pw::clipboard;

constexpr int32_t kDropLinkLaunchFile = 2;  // a link that launches a file
constexpr qint64 kMaxDroppedTextBytes = qint64(256) << 20;

struct ExtensionRow {
    const char* extensions[4];
    int32_t insertKind;
};

constexpr ExtensionRow kDropExtensionRows[] = {
    {{".bmp", ".jpg", ".jpeg", ".png"}, 3},
    {{".txt", ".rtf", nullptr, nullptr}, 2},
    {{".ppt", ".pps", ".pptx", ".ppsx"}, 6},
    {{".gif", nullptr, nullptr, nullptr}, 13},
    {{".doc", ".docx", nullptr, nullptr}, 7},
    {{".xls", ".xlsx", nullptr, nullptr}, 8},
    {{".pdf", nullptr, nullptr, nullptr}, 9},
    {{".swf", ".flv", nullptr, nullptr}, 10},
    {{".htm", ".html", nullptr, nullptr}, 14},
    {{".avi", ".mpg", ".mpeg", nullptr}, 11},
    {{".pg", nullptr, nullptr, nullptr}, 15},
};

pw::Ref<IWSObject> droppedObjectOf(const pw::Ref<layerdeck::qoLayer>& layer)
{
    if (!layer) return {};
    const pw::Variant tag = layer->TagVariant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : pw::Ref<IWSObject>();
}

bool dropDataOffers(const pw::Ref<pw::Object>& data, int32_t format)
{
    return data && pw::invoke(data, QStringLiteral("GetFormat"), pw::kMethod, {format}).toBool();
}

// A path holding a control character or too long to be a path is refused.
bool droppedPathAcceptable(const QString& path)
{
    if (path.isEmpty() || path.toUtf8().size() > kMaxDroppedPathBytes) return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// 2 a regular file (links followed), 1 a folder, 0 anything else.
int32_t droppedPathKind(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile()) return 2;
    if (info.isDir()) return 1;
    return 0;
}

// The text of a registered format as the explorer writes it (UTF-16LE);
// nothing for an odd number of bytes or data that is not there.
std::optional<QString> registeredDropText(const pw::Ref<pw::Object>& data, int32_t format)
{
    const pw::Ref<pw::DragData> drag = pw::refCast<pw::DragData>(data);
    if (!drag || !drag->mimeData()) return std::nullopt;
    const QString type = cf::mimeTypeOf(format);
    if (type.isEmpty() || !drag->mimeData()->hasFormat(type)) return std::nullopt;
    const QByteArray bytes = drag->mimeData()->data(type);
    if (bytes.isEmpty() || bytes.size() % 2 != 0 || bytes.size() > (kMaxDroppedPathBytes + 2) * 2)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return text;
}

// The number of entries of a file list, local or not.
qsizetype fileListEntries(const pw::Ref<pw::Object>& data)
{
    const pw::Ref<pw::DragData> drag = pw::refCast<pw::DragData>(data);
    if (drag && drag->mimeData()) return drag->mimeData()->urls().size();
    const pw::Variant files = pw::invoke(data, QStringLiteral("Files"), pw::kPropertyGet);
    return files.isObject() ? pw::invoke(files.toObject(), QStringLiteral("Count"), pw::kPropertyGet).toLong() : 0;
}

// A picture file whose header decodes within the graphics layer's limit
// and whose image decodes whole.
bool droppedPictureUsable(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) return false;
    if (qint64(size.width()) * size.height() * 4 > pw::gdip::kMaxPixelBytes) return false;
    return !reader.read().isNull();
}

}  // namespace

int32_t InsertKindOfExtension(const QString& sExtension)
{
    const QString lower = sExtension.toLower();
    for (const ExtensionRow& row : kDropExtensionRows)
        for (const char* e : row.extensions)
            if (e && lower == QLatin1String(e)) return row.insertKind;
    return 1;
}

bool ClassifyDraggedData(const pw::Ref<pw::Object>& oData, int32_t& lFormat, int32_t& lKind)
{
    int32_t bits = 0;
    if (dropDataOffers(oData, cf::kFormatText)) bits |= 1;
    if (dropDataOffers(oData, cf::kFormatBitmap)) bits |= 2;
    if (dropDataOffers(oData, cf::kFormatDib) || dropDataOffers(oData, cf::kFormatMetafilePict) ||
        dropDataOffers(oData, cf::kFormatEnhMetafile))
        bits |= 4;
    if (dropDataOffers(oData, cf::kFormatRichText)) bits |= 8;
    lKind = 0;
    lFormat = 0;
    if (bits == 0 || bits == 15) return false;
    if (bits == 1 || bits == 3 || bits == 5 || bits == 7) {
        // Text with a picture but no rich text is taken as its plain text.
        lFormat = cf::kFormatText;
        lKind = 2;
    } else if (bits == 2 || bits == 4 || bits == 6 || bits == 14) {
        for (const int32_t f : {cf::kFormatBitmap, cf::kFormatMetafilePict, cf::kFormatEnhMetafile, cf::kFormatDib})
            if (dropDataOffers(oData, f)) {
                lFormat = f;
                break;
            }
        lKind = 3;
    } else {
        lFormat = cf::kFormatRichText;
        lKind = 2;
    }
    return true;
}

bool UI::FindAcceptedOleFormat(const pw::Ref<pw::Object>& oData, int32_t& lFormat)
{
    bool found = false;
    for (const int16_t format : s_.acceptedOleFormats)
        if (dropDataOffers(oData, uint16_t(format))) {
            lFormat = uint16_t(format);
            found = true;
        }
    return found;
}

std::pair<UI::LayerRef, UI::LayerRef> UI::HitTestForDrop(int32_t X, int32_t Y)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    if (!ws) return {};
    if (const pw::Ref<layerdeck::qoWorkArea> area = ws->WorkArea()) {
        X += area->LeftPos();
        Y += area->TopPos();
    }
    const int32_t mode = ws->LySelectionMode();
    pw::Variant depth(int32_t(-1));
    LayerRef hit = ws->Layer()->HitTest(X, Y, true, mode == 0, depth, int32_t(3));
    if (!hit) return {};
    if (hit->IsHandle()) hit = hit->Parent();
    if (!hit || !hit->IsCombinationContainer() || mode == 0 || mode == 1) return {hit, {}};
    LayerRef inner;
    if (mode == 2 || mode == 3) {
        pw::Variant innerDepth(mode == 2 ? int32_t(2) : int32_t(-1));
        inner = hit->HitTest(X, Y, true, true, innerDepth, mode);
    }
    if (inner && inner->IsHandle()) inner = inner->Parent();
    if (inner == hit) inner = {};
    return {hit, inner};
}

bool UI::droppedFileUsable(const QString& sPath, int32_t lKind)
{
    if (lKind != 2 && lKind != 3) return true;
    const QString key = QString::number(lKind) + QLatin1Char(':') + sPath;
    if (const auto known = dropFileVerdicts_.constFind(key); known != dropFileVerdicts_.constEnd()) return *known;
    bool usable;
    if (lKind == 3)
        usable = droppedPictureUsable(sPath);
    else
        usable = QFileInfo(sPath).size() <= kMaxDroppedTextBytes;
    dropFileVerdicts_.insert(key, usable);
    return usable;
}

DropDecision UI::DecideDrop(int32_t Shift, int32_t X, int32_t Y, const pw::Ref<pw::Object>& oData)
{
    DropDecision d;
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    if (s_.editMode == qoView || !ws || !s_.layer) return d;
    d.bAccept = true;
    const auto [hit, inner] = HitTestForDrop(X, Y);
    if (!hit) return d;
    const auto refuse = [&d]() -> DropDecision& {
        d.bAccept = false;
        d.lAction = 0;
        return d;
    };
    if (hit->TagLong() != 0 || hit == ws->Layer()) return refuse();
    ws->SelectLayerWithLyInCombination(hit, inner, true);

    // The source: a file list, a registered path, else dragged data.
    // A remote address is no file: a list of such falls to its data class.
    if (dropDataOffers(oData, cf::kFormatFileList)) {
        d.lFormat = cf::kFormatFileList;
        d.isPathSource = true;
        const QStringList files = cf::localFilesOf(pw::refCast<pw::DragData>(oData)
                                                       ? pw::refCast<pw::DragData>(oData)->mimeData()
                                                       : nullptr);
        // One file exactly, with no remote address beside it.
        if (fileListEntries(oData) != 1 || files.size() != 1) return refuse();
        d.source.Path = files.front();
        if (!droppedPathAcceptable(d.source.Path)) return refuse();
        d.source.Kind = droppedPathKind(d.source.Path);
    } else if (int32_t format = 0; FindAcceptedOleFormat(oData, format)) {
        d.lFormat = format;
        d.isPathSource = true;
        const std::optional<QString> text = registeredDropText(oData, format);
        if (!text || text->isEmpty() || !text->front().isDigit() || text->front() == QLatin1Char('0'))
            return refuse();
        d.source.Kind = text->front().digitValue();
        d.source.Path = text->mid(1);
        if (!droppedPathAcceptable(d.source.Path)) return refuse();
        // The explorer's word on a file is checked like a file list's.
        if (d.source.Kind == 2 && droppedPathKind(d.source.Path) != 2) d.source.Kind = 0;
    } else if (!ClassifyDraggedData(oData, d.lFormat, d.lKind)) {
        return refuse();
    }

    if (d.isPathSource) {
        const QString suffix = QFileInfo(d.source.Path).suffix();
        d.source.Extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        if (d.source.Kind == 2)
            d.lKind = InsertKindOfExtension(d.source.Extension);
        else if (d.source.Kind == 1 || d.source.Kind == 3)
            return refuse();
    }

    if (hit == s_.layer) {
        if (d.lKind <= 1) return refuse();
        if (d.isPathSource && !droppedFileUsable(d.source.Path, d.lKind)) return refuse();
        d.lAction = 1;
        d.insertLayer = hit;
        return d;
    }

    const LayerRef target = inner ? inner : hit;
    const pw::Ref<IWSObject> o = droppedObjectOf(target);
    if (!o) return refuse();
    if (d.lKind == 15) d.lKind = 1;
    const int32_t kindCode = InsertKindToKind(d.lKind);
    if (d.isPathSource && Shift == 2) {
        d.lAction = 2;
        d.linkLayer = target;
    } else {
        bool noAction = false;
        if (kindCode != 0 && kindCode == o->GetType()) {
            if (!d.isPathSource || d.lKind != 6) {
                d.lAction = 4;
                d.contentLayer = target;
            } else {
                noAction = true;
            }
        }
        if (!noAction && d.lAction == 0 && (!d.isPathSource || d.lKind > 1) && kindCode != 0 &&
            ContainerAccepts(target, kindCode)) {
            d.lAction = 1;
            d.insertLayer = target;
        }
        if (!noAction && d.lAction == 0 && d.isPathSource) {
            d.lAction = 2;
            d.linkLayer = target;
        }
    }
    if (d.lAction == 4 && (o->LockMode() & qoWOLockContent)) return refuse();
    if (d.lAction == 0) return refuse();
    // A file becomes or replaces a picture or a text only when it can be one.
    if (d.isPathSource && (d.lAction == 1 || d.lAction == 4) && !droppedFileUsable(d.source.Path, d.lKind))
        return refuse();
    return d;
}

void UI::onDropEvent(const QString& event, pw::Args& args)
{
    const bool over = event == QLatin1String("OLEDragOver");
    if (!over && event != QLatin1String("OLEDragDrop")) return;
    if (args.size() < 6) return;
    const pw::Ref<UI> self(this);  // a drop may reload or record
    const pw::Ref<pw::Object> data = args[0].isObject() ? args[0].toObject() : pw::Ref<pw::Object>();
    const int32_t shift = args[3].toLong();
    int32_t x = args[4].toLong(), y = args[5].toLong();
    if (over && args.size() > 6 && args[6].toLong() == 1) {  // the drag left
        dropFileVerdicts_.clear();
        return;
    }
    const DropDecision d = DecideDrop(shift, x, y, data);
    // The designer copies what it inserts: a move would let the source
    // delete the user's file. An effect already refused stays refused.
    args[1] = int32_t(d.bAccept && args[1].toLong() != 0 ? 1 : 0);
    if (over) return;
    dropFileVerdicts_.clear();  // the drag is over
    if (!d.bAccept) return;

    if (d.lAction == 1) {
        const LayerRef& l = d.insertLayer;
        if (const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea()) {
            x += area->LeftPos();
            y += area->TopPos();
        }
        const int32_t left = x - l->left(layerdeck::qoPosRtWorkSpace), top = y - l->Top(layerdeck::qoPosRtWorkSpace);
        if (!d.isPathSource)
            InsertWsObject(l, left, top, d.lKind, qoWOFromOleDrag, QString(), data, d.lFormat);
        else if (d.lKind == 15)
            InsertPageFileAt(l, d.source.Path, left, top);
        else
            InsertWsObject(l, left, top, d.lKind, qoWOFromFile, d.source.Path, {}, 0);
    } else if (d.lAction == 2) {
        const LayerRef& k = d.linkLayer;
        const pw::Ref<IWSObject> o = droppedObjectOf(k);
        const pw::Ref<sheetcraft::SuperLink> fresh = modCreator::NewSuperLink(kDropLinkLaunchFile, d.source.Path);
        const pw::Ref<sheetcraft::SuperLink> old = o->SuperLink();
        if (old && old->Equals(fresh)) return;
        const QString usersPath = uiStatic()->DataProvider()->UsersPath();
        const QString oldValue = old && old->Url() ? old->Url()->value() : QString();
        // Only a child page the designer made is offered for deletion.
        if (old && old->Action() == kDropLinkLaunchFile && isDeletableChildPage(usersPath, oldValue)) {
            namespace dialogs = pw::window::dialogs;
            const pw::Ref<IUIHost> host = Host();
            const dialogs::Answer answer = dialogs::service().messageBox(
                QStringLiteral("旧链接的文件是个子级页面文件，更换链接，将删除旧链接的子级页面文件本身，而且撤销也无法恢复"
                               "该子级页面文件，是否继续？"),
                QStringLiteral("提示"), dialogs::Buttons::YesNo, dialogs::Icon::Question, host ? host->hwnd() : -1);
            if (answer != dialogs::Answer::Yes) return;
            QFile::remove(
                QDir(keelbase::paths::toLocal(usersPath)).absoluteFilePath(keelbase::paths::toLocal(oldValue)));
        }
        SetSuperLink(k, fresh);
    } else if (d.lAction == 4) {
        const LayerRef& c = d.contentLayer;
        const pw::Ref<IWSObject> o = droppedObjectOf(c);
        if (d.isPathSource) {
            const pw::Ref<sheetcraft::Url> url = o->Url();
            if (url && (url->SourceType() == qoSrcFile || url->SourceType() == qoSrcAutoFile) &&
                url->value().compare(d.source.Path, Qt::CaseInsensitive) == 0)
                return;
        }
        const pw::Ref<IWSObject> copy = o->Clone(true);
        if (d.lKind == 3) {
            const pw::Ref<Picture> picture = pw::refCast<Picture>(copy);
            if (d.isPathSource) {
                copy->Url()->SetValue(qoSrcFile, d.source.Path);
                if (picture) picture->MarkChanged(true);
            } else if (picture) {
                const pw::Variant image = pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {d.lFormat});
                const pw::Ref<pw::Picture> got =
                    image.isObject() ? pw::refCast<pw::Picture>(image.toObject()) : pw::Ref<pw::Picture>();
                if (got && !got->size().isEmpty()) {
                    picture->SetImage(got);
                    copy->Url()->SetValue(qoSrcClipboard, QString());
                    picture->MarkChanged(true);
                }
            }
        } else if (d.lKind == 2) {
            const pw::Ref<Text> text = pw::refCast<Text>(copy);
            if (text && d.isPathSource) {
                if (d.source.Path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
                    const pw::Ref<Text> read = modCreator::NewTextFromFile(d.source.Path, 1, 1);
                    text->LetText(read ? read->GetText() : QString());
                    text->LetIsRichText(false);
                    copy->Url()->LetSourceType(qoSrcUnknown);
                } else {
                    text->LetText(d.source.Path);
                    text->LetIsRichText(true);
                    copy->Url()->LetSourceType(qoSrcFile);
                }
            } else if (text) {
                text->LetText(pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {d.lFormat}).toString());
                if (d.lFormat == cf::kFormatRichText) text->LetIsRichText(true);
                copy->Url()->LetSourceType(qoSrcUnknown);
            }
        } else {
            copy->Url()->SetValue(qoSrcFile, d.source.Path);
        }
        ApplyObjectChanges(c->Parent(), c, o, copy, false);
    }
}

UI::LayerRef UI::InsertPageFileAt(const LayerRef& oLy, const QString& sFile, int32_t lLeft, int32_t lTop)
{
    if (!oLy || !s_.workSpace) return {};
    const pw::Ref<UI> self(this);
    const pw::Ref<layerdeck::qoLayer> parent = s_.workSpace->FirstSelectParent();
    const QString before = s_.workSpace->FirstSelect() && parent
                               ? parent->Children()->SelectedLayers()->GetNamesList(true, ",")
                               : QString();
    const LayerRef layer = InsertComponent(oLy, sFile, lLeft, lTop);
    // A page that cannot be read inserts nothing, selects nothing, records nothing.
    if (!layer) return {};
    const pw::Ref<IWSObject> object = ReadObjectTreeFromLayer(layer, false);
    s_.workSpace->SelectLayer(layer, true);
    if (recordsCommands() && s_.editMode != qoView) {
        auto command = pw::makeRef<pRDAdd>();
        command->InitOne(self, before, layer->GetInfo(3), oLy->Name(), object);
        addCommand(command);
    }
    return layer;
}

void UI::LoadPageFromFile(const LayerRef& oLyDropTo, const QString& sFile, int32_t lLeft, int32_t lTop)
{
    const pw::Ref<UI> self(this);
    InsertPageFileAt(oLyDropTo, sFile, lLeft, lTop);
    // The dropped page's live components, in any mode.
    if (oLyDropTo) AttachPlayers(oLyDropTo->Children());
}

}  // namespace sheetcraft
