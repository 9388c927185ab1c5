// The slide list's row of thumbnails: laying them out, and the four events
// of the thumbnail layers it answers.

#include "sheetcraft/kinds/SlideList.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Error.h"
#include "platform/GuidText.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace sheetcraft {

namespace {

constexpr int32_t kThumbnailTag = 4;
constexpr int32_t kThumbnailGap = 20;
constexpr int32_t kOnLayer = -1;       // drawn on the layer rectangle
constexpr int32_t kOnLargeArea = 0;    // projection region 0
constexpr int32_t kCurrentFrame = 1;   // normal list operations
constexpr int32_t kHoveredFrame = 2;
constexpr int32_t kEye = 3;

pw::Ref<pw::Picture> buildEye()
{
    QImage image(17, 12, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRect(1, 2, 14, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 96, 192));
    p.drawEllipse(QRect(5, 3, 6, 6));
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(7, 5, 2, 2);
    p.end();
    return pw::Picture::fromImage(image);
}

// Operation 0 of a thumbnail's two lists: its small picture, and its large
// one in the large area. replaceAt -1 appends.
void recordPictures(layerdeck::qoLayer& layer, const SlideEntry& entry, int32_t replaceAt)
{
    using V = pw::Variant;
    const V at(replaceAt), append(-1);
    layer.Macros(layerdeck::qoMAWNormarl, false)
        ->DrawPicture(entry.smallImageO, 0, 0, -1, -1, false, 0, -1, kOnLayer, at, append);
    layer.Macros(layerdeck::qoMAWMouseTrack, false)
        ->DrawPicture(entry.imageO, 0, 0, -1, -1, false, 0, -1, kOnLargeArea, at, append);
}

pw::Ref<layerdeck::qoLayer> mouseLayerOf(const layerdeck::qoLayer& layer)
{
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(layer.WorkSpace());
    return ws ? ws->MouseLayer() : nullptr;
}

}  // namespace

pw::Ref<pw::Picture> slideEyeMark()
{
    // Kept to the end of the process, as the missing-picture mark is.
    static const auto* const eye = new pw::Ref<pw::Picture>(buildEye());
    return *eye;
}

void cImageList::RecalLayout(const pw::Ref<layerdeck::qoLayer>& oParent, int32_t lSmallLeft, int32_t lSmallTop,
                             int32_t lSmallWidth, int32_t lSmallHeight, int32_t lLargeLeft, int32_t lLargeTop,
                             int32_t lLargeWidth, int32_t lLargeHeight, int32_t& lOutRightEdge)
{
    using V = pw::Variant;
    rec_.largeLeft = lLargeLeft;
    rec_.largeTop = lLargeTop;
    int64_t x = lSmallLeft;
    if (!oParent) pw::raise(pw::err::kObjectNotSet, QStringLiteral("cImageList.RecalLayout"));
    const pw::Ref<layerdeck::ILayerEventSinker> self(this);
    for (size_t i = 0; i < rec_.entries.size(); ++i) {
        const pw::Ref<layerdeck::qoLayer> layer =
            oParent->AppendChild(pw::newGuidText(), int32_t(x), lSmallTop, lSmallWidth, lSmallHeight, false);
        layer->AddProjectRgn(lLargeLeft, lLargeTop, lLargeWidth, lLargeHeight, true);
        layer->LetLyFocusAppearance(layerdeck::qoLyFAppearanceNone);
        layer->LetDragDropMode(layerdeck::qoLyDDDrag);
        layer->SetEventSinker(self);
        layer->LetTagLong(kThumbnailTag);
        recordPictures(*layer, rec_.entries[i], -1);
        const pw::Ref<layerdeck::qoLayerMacro> normal = layer->Macros(layerdeck::qoMAWNormarl, false);
        const V append(-1);
        normal->DrawFrame(0, 0, -1, -1, 0, 1, 0x942C00, 15, kOnLayer, append, append);
        normal->DrawFrame(0, 0, -1, -1, 0, 1, 0xFF8284, 15, kOnLayer, append, append);
        normal->DrawPicture(slideEyeMark(), 1, 40, -1, -1, false, 0, -2, kOnLayer, append, append);
        normal->DrawString(QString::number(i + 1), QStringLiteral("Arial"), 12, 1, 0xFFFF, 0, 0, 0, -15, 50, 15, -1,
                           kOnLayer, append, append);
        x += int64_t(lSmallWidth) + kThumbnailGap;
    }
    lOutRightEdge = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

int32_t cImageList::thumbnailIndex(const layerdeck::LayerRef& oSender)
{
    if (!oSender) return -1;
    const int32_t index = oSender->Index();
    return index >= 0 && index < Count() ? index : -1;
}

void cImageList::BeforeLayout(const layerdeck::LayerRef& oSender, const pw::Ref<paintwell::cGDIGraphics>& oGr,
                              const pw::Ref<paintwell::cGraphics>&, int32_t&)
{
    const int32_t index = thumbnailIndex(oSender);
    if (index < 0) return;
    const pw::Ref<layerdeck::qoLayerMacro> normal = oSender->Macros(layerdeck::qoMAWNormarl, false);
    const bool current = rec_.currentIndex == index, hovered = !current && oSender->OnTrack();
    if (current) normal->EnableMacro(kCurrentFrame); else normal->DisableMacro(kCurrentFrame);
    if (hovered) normal->EnableMacro(kHoveredFrame); else normal->DisableMacro(kHoveredFrame);
    if (rec_.entries[size_t(index)].visible) normal->EnableMacro(kEye); else normal->DisableMacro(kEye);
    // The preview shows the current slide while no thumbnail of the row is hovered.
    if (index != Count() - 1 || !oGr) return;
    const pw::Ref<layerdeck::qoLayer> mouse = mouseLayerOf(*oSender);
    if (mouse && mouse->Parent() == oSender->Parent()) return;
    const pw::Ref<pw::Picture> large = GetImageO(rec_.currentIndex);
    if (large) oGr->DrawImage(large, rec_.largeLeft, rec_.largeTop, -1, -1, 0, 0, -1, 0);
}

void cImageList::GotFocus(const layerdeck::LayerRef& oSender, const layerdeck::LayerRef&)
{
    const int32_t index = thumbnailIndex(oSender);
    if (index >= 0) rec_.currentIndex = index;
}

void cImageList::DblClick(const layerdeck::LayerRef& oSender, int32_t, int32_t)
{
    const int32_t index = thumbnailIndex(oSender);
    if (index >= 0) rec_.entries[size_t(index)].visible = !rec_.entries[size_t(index)].visible;
}

void cImageList::AfterDrag(const layerdeck::LayerRef& oSender, int32_t, int32_t)
{
    if (!oSender || oSender->TagLong() != kThumbnailTag) return;
    const pw::Ref<layerdeck::qoLayer> target = mouseLayerOf(*oSender);
    if (!target || target == oSender) return;
    const pw::Ref<layerdeck::qoLayer> parent = oSender->Parent();
    if (!parent || target->Parent() != parent) return;
    const int32_t s = thumbnailIndex(oSender), t = thumbnailIndex(target);
    if (s < 0 || t < 0) return;
    std::vector<SlideEntry>& entries = rec_.entries;
    if (t < s)
        std::rotate(entries.begin() + t, entries.begin() + s, entries.begin() + s + 1);
    else
        std::rotate(entries.begin() + s, entries.begin() + s + 1, entries.begin() + t + 1);
    if (rec_.currentIndex == s) rec_.currentIndex = t;
    const pw::Ref<layerdeck::qoLayers> row = parent->Children();
    for (int32_t k = std::min(s, t); k <= std::max(s, t); ++k)
        if (const pw::Ref<layerdeck::qoLayer> layer = row->Item(pw::Variant(k)))
            recordPictures(*layer, entries[size_t(k)], 0);
}

}  // namespace sheetcraft
