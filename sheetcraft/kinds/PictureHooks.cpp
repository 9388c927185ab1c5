// The picture's hooks: its drawing on its layer, its quality after load and
// its one grid row.

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/kinds/MissingMark.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"

#include "layerdeck/layers/KeyedImage.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace sheetcraft {

namespace {
using V = pw::Variant;

constexpr int32_t kMarkWidth = 14, kMarkHeight = 16;
constexpr int32_t kMaskTopLeft = -2, kMaskNone = -1, kMaskBlack = 0;

// A package item named by a File or AutoFile value: a plain decimal index
// or a key beginning with "{". Empty for any other value (a path).
V packageItem(const QString& value)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    if (decimal.match(value).hasMatch()) return V(value.toInt());
    if (value.startsWith(u'{')) return V(value);
    return {};
}

// The item's image: a GDI+ image for a PNG item, a standard picture for an
// image item, nothing for any other.
pw::Ref<paintwell::IImage> itemImage(IDataStorage& store, const V& item)
{
    const int32_t type = store.GetItemType(item);
    paintwell::cGDIPlusGlobal factory;
    if (type & qoStITypePng) return factory.NewcImageFromBytes(store.GetItemBytes(item), false);
    if (type & qoStITypeImage) return factory.NewcGDIBitmapFromBytes(store.GetItemBytes(item));
    return {};
}
}  // namespace

void Picture::DrawOnUI(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, int32_t)
{
    IDesigner& ui = hooks::designer(oUI);
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    const pw::Ref<DataProvider> provider = hooks::provider(ui);
    const int32_t b = rec_.borderWidth;
    // In 64 bits, kept in range: a page file may give any border width or source.
    auto clamped = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int32_t innerW = clamped(int64_t(layer.Width()) - 2 * int64_t(b));
    const int32_t innerH = clamped(int64_t(layer.Height()) - 2 * int64_t(b));
    const V append(-1);
    const pw::Ref<layerdeck::qoLayerMacro> list = layer.Macros(layerdeck::qoMAWNormarl, false);
    const int32_t source = Url()->SourceType();
    const QString value = Url()->value();
    const bool fromFile = source == qoSrcAutoFile || source == qoSrcFile;
    const V item = fromFile && provider->Mode() == qoDataPvStorage ? packageItem(value) : V();
    const bool remote = provider->Mode() == qoDataPvQoUrl;
    bool drawable = IsValid();
    // A remote page names no file of this computer: only a copy the fetch
    // placed in the cache folder draws.
    if (remote && fromFile && drawable) {
        const pw::Ref<RemoteFileGetPool> pool = provider->RemoteFileGetPool();
        drawable = pool && isDirectlyInFolder(value, pool->CachePath());
    }

    if (item.isEmpty() && !drawable) {
        // The page background shows only its back colour.
        if (ui.Layer().get() == &layer) return;
        list->DrawPicture2(missingPictureMark(), b, b, std::min(innerW, kMarkWidth), std::min(innerH, kMarkHeight),
                           rec_.sourceX, rec_.sourceY, kMaskBlack, append, append, append);
        if (remote) startRemoteFetch(*provider, value, oUI, pw::Ref<layerdeck::qoLayer>(&layer));
        return;
    }
    const int32_t mask = rec_.clearMask ? kMaskTopLeft : kMaskNone;
    const bool normal = rec_.layoutMode == qoPicLModeNormal;
    const int32_t w = normal ? std::min(clamped(int64_t(rec_.sourceWidth) - rec_.sourceX), innerW) : innerW;
    const int32_t h = normal ? std::min(clamped(int64_t(rec_.sourceHeight) - rec_.sourceY), innerH) : innerH;
    const int32_t xSrc = normal ? rec_.sourceX : 0, ySrc = normal ? rec_.sourceY : 0;

    if (source == qoSrcClipboard) {
        list->DrawPicture2(rec_.image, b, b, w, h, xSrc, ySrc, mask, append, append, append);
        return;
    }
    if (!fromFile) return;
    switch (provider->Mode()) {
        case qoDataPvFile:
        case qoDataPvQoUrl:
            list->DrawIImageFromFile(value, b, b, w, h, xSrc, ySrc, mask, append, append, append);
            break;
        case qoDataPvStorage:
            if (item.isEmpty()) {
                // A path the reading already resolved against the package folder.
                list->DrawIImageFromFile(value, b, b, w, h, xSrc, ySrc, mask, append, append, append);
            } else if (const pw::Ref<IDataStorage> store = provider->Storage()) {
                // The layer keys only a GDI picture it is handed; a PNG item
                // is keyed here, as the layer keys a file it loads.
                if (const pw::Ref<paintwell::IImage> image = layerdeck::keyedImage(itemImage(*store, item), mask))
                    list->DrawIImage(image, b, b, w, h, xSrc, ySrc, mask, append, append, append);
            }
            break;
        default: break;
    }
}

void Picture::startRemoteFetch(DataProvider& provider, const QString& value, const pw::Ref<pw::Object>& oUI,
                               const pw::Ref<layerdeck::qoLayer>& layer)
{
    if (fetch_.ticket) return;  // one fetch at a time
    const pw::Ref<RemoteFileGetPool> pool = provider.RemoteFileGetPool();
    if (!pool || !isRemoteNameAccepted(value)) return;
    const RemoteFileGetPool::Request request = pool->request(value);
    if (!request.ticket) return;
    fetch_.worker = request.worker;
    fetch_.ticket = request.ticket;
    rec_.pendingUI = oUI;
    rec_.pendingLayer = layer;
    fetch_.cookie = request.ticket->onEnd([this](const FetchTicket& ticket) { remoteFetchEnded(ticket); });
}

void Picture::remoteFetchEnded(const FetchTicket& ticket)
{
    const pw::Ref<Picture> self(this);  // a redraw may let go of the picture
    const pw::Ref<RemoteFileGet> worker = std::exchange(fetch_.worker, nullptr);
    fetch_.ticket.reset();
    fetch_.cookie = 0;
    const pw::Ref<pw::Object> uiObject = rec_.pendingUI.lock();
    const pw::Ref<layerdeck::qoLayer> layer = rec_.pendingLayer.lock();
    rec_.pendingUI.reset();
    rec_.pendingLayer.reset();
    const FetchOutcome& outcome = ticket.outcome();
    if (ticket.state() == FetchTicket::State::Finished && outcome.number == 0 && outcome.text.isEmpty() &&
        !outcome.path.isEmpty() && QFileInfo(outcome.path).isFile()) {
        Url()->Init(qoSrcFile, outcome.path);
        // Only a designer that still shows this layer under its page is asked.
        const pw::Ref<IDesigner> ui = pw::refCast<IDesigner>(uiObject);
        if (ui && layer && ui->Layer()) {
            bool underPage = false;
            // By the lists that hold each layer: a layer taken out keeps its parent link.
            for (pw::Ref<layerdeck::qoLayer> at = layer->standingParent(); at; at = at->standingParent())
                if (at.get() == ui->Layer().get()) {
                    underPage = true;
                    break;
                }
            if (underPage) {
                ui->RedrawLayer(layer);
                if (const pw::Ref<layerdeck::IWorkSpace> ws = ui->WorkSpace()) ws->Layout2(layer);
            }
        }
    }
    if (worker) worker->ReleaseRef();
}

void Picture::dropRemoteFetch()
{
    if (!fetch_.ticket) return;
    fetch_.ticket->forget(fetch_.cookie);
    fetch_.ticket.reset();
    if (const pw::Ref<RemoteFileGet> worker = std::exchange(fetch_.worker, nullptr)) worker->ReleaseRef();
}

void Picture::AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy)
{
    IDesigner& ui = hooks::designer(oUI);
    hooks::layer(oLy);
    const pw::Ref<sheetcraft::Page> page = ui.Page();
    rec_.useGDIPlus = ui.EditMode() == qoView && page && page->IsHighQuality();
}

void Picture::PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oPl)
{
    hooks::addRow(hooks::grid(oPl), hooks::kNameRow, qoPTString, QStringLiteral("该文本的名称"), hooks::kMiscCategory,
                  rec_.name);
}

void Picture::PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                                const pw::Ref<pw::Object>& property)
{
    // A picture keeps its name in a record of its own: any text will do.
    hooks::applyRename(oUI, oLy, property, *this);
}

}  // namespace sheetcraft
