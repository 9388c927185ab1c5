// The picture's hooks: its drawing on its layer, its quality after load and
// its one grid row.

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/kinds/MissingMark.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"

#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/global/cGDIPlusGlobal.h"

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
pw::Ref<pw::Object> itemImage(IDataStorage& store, const V& item)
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

    if (item.isEmpty() && !IsValid()) {
        // The page background shows only its back colour. An invalid picture
        // of a remote page fetches nothing yet: it shows the mark.
        if (ui.Layer().get() == &layer) return;
        list->DrawPicture2(missingPictureMark(), b, b, std::min(innerW, kMarkWidth), std::min(innerH, kMarkHeight),
                           rec_.sourceX, rec_.sourceY, kMaskBlack, append, append, append);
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
                if (const pw::Ref<pw::Object> image = itemImage(*store, item))
                    list->DrawIImage(image, b, b, w, h, xSrc, ySrc, mask, append, append, append);
            }
            break;
        default: break;
    }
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
