// Saving page files. The page is read back from its layers and written
// through the page-file writer, which makes the new file beside the target
// and renames it over the target only when complete: a failed save leaves
// the old file as it was, nothing beside it, and the page, its commands and
// its list of removed objects' files as they were.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayerMacro.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Error.h"
#include "platform/window/Cursors.h"
#include "platform/window/Dialogs.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QFileInfo>
#include <QSet>

namespace sheetcraft {

namespace {

// Writes the designer's page to disk and then clears away what the save has made obsolete. Save
// and SaveAs both lead into SavePage, which settles the target, lets ReadData bring the page
// object up to date, and has SavePageFile add a thumbnail and write. Only when the page's own file
// was written does it delete the listed files of removed objects, drop the page's undo entries and
// clear the changed flag. That order must stay: a deleted file cannot be brought back if the write
// then fails.
constexpr int32_t kFileExists = 1000;
constexpr int kHourglass = 11;
constexpr int32_t kGridMacroType = 9;
constexpr int32_t kThumbnailSide = 100;
constexpr int32_t kThumbnailQuality = 80;
constexpr int32_t kJpegFormat = 1;

// The hourglass for the length of a save, the old pointer back on every way out.
class HourglassWhileSaving {
public:
    // The value setPointer returns is kept for the destructor, so nested guards unwind to the
    // pointer each of them found.
    HourglassWhileSaving() : old_(pw::window::setPointer(kHourglass)) {}
    ~HourglassWhileSaving() { pw::window::setPointer(old_); }
    // A copy would put the old pointer back twice, the first time too early.
    HourglassWhileSaving(const HourglassWhileSaving&) = delete;
    HourglassWhileSaving& operator=(const HourglassWhileSaving&) = delete;

private:
    int old_;
};

// The page layer's design grid off for the thumbnail, on again on every way out.
class GridOffForThumbnail {
public:
    explicit GridOffForThumbnail(pw::Ref<layerdeck::qoLayerMacro> list) : list_(std::move(list))
    {
        // A null list turns both ends of the guard into no-ops.
        if (list_) list_->DisableMacro2(kGridMacroType);
    }
    ~GridOffForThumbnail()
    {
        if (list_) list_->EnableMacro2(kGridMacroType);
    }
    GridOffForThumbnail(const GridOffForThumbnail&) = delete;
    GridOffForThumbnail& operator=(const GridOffForThumbnail&) = delete;

private:
    pw::Ref<layerdeck::qoLayerMacro> list_;
};

// Gives one spelling per file so that paths can be compared as strings. Qt returns an empty
// canonical path for a file that does not exist, and the absolute path stands in then.
QString canonicalOf(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// Walks the object tree depth first and adds the paths still in use: each object's Url value, and
// for a slide show the image and small image of each slide. deleteRemovedObjectFiles spares what
// is in this set, so a kind of object that keeps its files elsewhere has to be added here or they
// may be deleted.
void collectNamedFiles(const pw::Ref<WsObjects>& list, QSet<QString>& named, const QString& autopath)
{
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        const pw::Ref<IWSObject> o = list->Item(i);
        if (!o) continue;
        if (const pw::Ref<Url> url = o->Url(); url && !url->value().isEmpty()) named.insert(canonicalOf(url->value()));
        // A slide picture another slide show still names stays.
        if (const pw::Ref<PPT> show = pw::refCast<PPT>(o)) {
            const pw::Ref<cImageList> slides = show->ImageList();
            for (int32_t s = 0; s < slides->Count(); ++s)
                for (const QString& name : {slides->GetImage(s), slides->GetSmallImage(s)})
                    if (const QString path = slidePathIn(name, autopath); !path.isEmpty())
                        named.insert(canonicalOf(path));
        }
        collectNamedFiles(o->existingChildren(), named, autopath);
    }
}

// An empty first path matches nothing, so two unset paths do not pass for one file.
bool sameFile(const QString& a, const QString& b) { return !a.isEmpty() && canonicalOf(a) == canonicalOf(b); }

}  // namespace

// Made on first request, so callers need no null check. deleteRemovedObjectFiles reads the field
// itself and creates no list just to find it empty.
pw::Ref<keelbase::ArrayList> UI::DeletedObjectFiles()
{
    if (!s_.deletedObjectFiles) s_.deletedObjectFiles = pw::makeRef<keelbase::ArrayList>();
    return s_.deletedObjectFiles;
}

void UI::ReadData()
{
    if (!s_.page || !s_.layer) return;
    s_.page->ReadFromLayer(pw::Ref<pw::Object>(this), s_.layer);
}

bool UI::Save(const QString& sFilePath, bool bOverWrite)
{
    return SavePage(sFilePath, bOverWrite, false, QStringLiteral("UI.Save"));
}

// The empty path is refused here because SavePage would take it to mean the page's own Url.
bool UI::SaveAs(const QString& sFilePath, bool bOverWrite)
{
    if (sFilePath.isEmpty()) return false;
    return SavePage(sFilePath, bOverWrite, true, QStringLiteral("UI.SaveAs"));
}

// Returns false when the save is refused or the write fails, and true also when an unchanged page
// needed no write. sCaller becomes the source of the error raised for an existing file.
bool UI::SavePage(const QString& sFilePath, bool bOverWrite, bool bIsSaveAs, const QString& sCaller)
{
    if (s_.editMode == qoView || !s_.page || !s_.layer) return false;
    // These two references keep the designer and the page alive through the calls below.
    const pw::Ref<UI> self(this);
    const pw::Ref<sheetcraft::Page> page = s_.page;
    QString target;
    bool ownFile = true;
    if (s_.editMode == qoNew) {
        if (sFilePath.isEmpty()) return false;
        if (QFileInfo::exists(sFilePath) && !bOverWrite)
            pw::raise(kFileExists, sCaller, QStringLiteral("文件已经存在"));
        target = sFilePath;
    } else {
        // Only a plain Save may skip an unchanged page; SaveAs has to produce its file regardless.
        if (!bIsSaveAs && !page->IsChanged()) return true;
        // A page its author may not change is not written, and is not
        // reported saved either.
        if (!page->CanEdit() && !uiStatic()->IsInDebugMode()) return false;
        target = sFilePath.isEmpty() ? page->Url() : sFilePath;
        if (target.isEmpty()) return false;
        // A copy under another name leaves the page's own file unsaved.
        ownFile = target == page->Url() || sameFile(target, page->Url());
    }

    {
        const HourglassWhileSaving hourglass;
        // Must come before the write, which takes its content from the page object and not from
        // the layers.
        ReadData();
        if (!SavePageFile(target, s_.layer, page)) return false;
    }
    // Mode and Url change only after a successful write, so a new page whose first save failed is
    // still new and goes through the same checks on the next try.
    if (s_.editMode == qoNew) {
        s_.editMode = qoEdit;
        page->LetUrl(target);
    } else if (!ownFile) {
        // With the page at /a/p, saving to /b/p ends here and the page stays changed. Saving to
        // /a/../a/p resolves to the same file and goes on to the cleanup.
        return true;
    }
    deleteRemovedObjectFiles();
    // An undo entry could bring back an object whose file has just been deleted, so the page's
    // entries go with the files.
    if (s_.unDoReDoList) s_.unDoReDoList->RemoveForPage(page->GUID());
    page->LetIsChanged(false);
    return true;
}

// A thumbnail that cannot be made does not stop the save: the writer is then handed empty bytes.
bool UI::SavePageFile(const QString& sFile, const pw::Ref<layerdeck::qoLayer>& oLayer,
                      const pw::Ref<sheetcraft::Page>& oPage)
{
    const QByteArray thumbnail = GetThumbnailBytes(oLayer);
    return modCreator::tryWritePageFile(sFile, oPage, thumbnail) == modCreator::PageFileWriteFailure::None;
}

bool UI::WritePageFileOrTell(const QString& sFile, const pw::Ref<layerdeck::qoLayer>& oLayer,
                             const pw::Ref<sheetcraft::Page>& oPage)
{
    if (SavePageFile(sFile, oLayer, oPage)) return true;
    const pw::Ref<IUIHost> host = Host();
    pw::window::dialogs::service().messageBox(QStringLiteral("目标文件禁止写访问，覆盖失败！"), QStringLiteral("提示"),
                                              pw::window::dialogs::Buttons::Ok, pw::window::dialogs::Icon::None,
                                              host ? host->hwnd() : -1);
    return false;
}

// Draws the layer, copies the drawing to a bitmap, shrinks it with 100 as both sides and encodes
// it at quality 80. A step that yields nothing ends in an empty array, not in an error.
QByteArray UI::GetThumbnailBytes(const pw::Ref<layerdeck::qoLayer>& oLayer)
{
    if (!oLayer) return {};
    // Has to stand before the layer is drawn, and lasts to the end of the method.
    const GridOffForThumbnail gridOff(s_.layer ? s_.layer->Macros(1, false) : nullptr);
    pw::Ref<paintwell::cGDIGraphics> gr;
    pw::Ref<paintwell::cGraphics> grPlus;
    oLayer->LayoutAndOutput(gr, grPlus);
    if (!gr) return {};
    paintwell::cGDIPlusGlobal factory;
    const pw::Ref<paintwell::cGDIBitmap> bitmap = factory.NewcGDIBitmapFromGrpaphics(gr);
    const pw::Ref<paintwell::cGDIBitmap> thumb = bitmap ? bitmap->GetThumbnailImage(kThumbnailSide, kThumbnailSide)
                                                        : pw::Ref<paintwell::cGDIBitmap>();
    pw::Variant bytes;
    if (!thumb || !thumb->SaveToBytes(bytes, kJpegFormat, pw::Variant(kThumbnailQuality)) || !bytes.isArray())
        return {};
    return bytes.array().bytes();
}

// Deletes a listed file only if it lies in the page's automatic folder and no object of the page
// names it any more. An object brought back by undo, or a second object with the same file, thus
// keeps it.
void UI::deleteRemovedObjectFiles()
{
    const pw::Ref<keelbase::ArrayList> listed = s_.deletedObjectFiles;
    if (!listed || listed->Count() == 0) return;
    const pw::Ref<DataProvider> provider = s_.page ? s_.page->DataProvider() : nullptr;
    const QString autopath = provider ? provider->Autopath() : QString();
    QSet<QString> named;
    if (s_.page) {
        collectNamedFiles(s_.page->Children(), named, autopath);
        // Without this a listed file that the page's own Image has taken up again would be
        // deleted.
        if (const pw::Ref<IWSObject> image = s_.page->Image())
            if (const pw::Ref<Url> url = image->Url(); url && !url->value().isEmpty())
                named.insert(canonicalOf(url->value()));
    }
    // Only the page's own automatic files; any other listed path is
    // forgotten, never deleted.
    for (int32_t i = 0; i < listed->Count(); ++i) {
        const QString file = listed->Item(i).toString();
        // With no known automatic folder nothing can be shown to belong to the page, so nothing is
        // deleted.
        if (autopath.isEmpty() || !isFileInAutoFolder(file, autopath) || named.contains(canonicalOf(file))) continue;
        QFile::remove(file);
    }
    listed->Clear();
}

}  // namespace sheetcraft
