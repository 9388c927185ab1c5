#include "PageRender.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/WsObjects.h"

#include "platform/Error.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/Surface.h"
#include "platform/window/FakeHost.h"

#include <algorithm>

namespace pgtool {

namespace {

using layerdeck::qoLayer;
using sheetcraft::IWSObject;
using V = pw::Variant;

constexpr int32_t kPageLayerSizeOrientation = 138;
constexpr int32_t kRootTag = 1000;
constexpr int32_t kAcceptedByBackground = 0x1FF01F;
// The largest page drawn: 32,767 pixels a side (the surfaces' limit) and
// 64 megapixels (256 MiB of back buffer).
constexpr int32_t kMaxSide = 32767;
constexpr qint64 kMaxPixels = qint64(64) << 20;

bool isLinked(IWSObject& object)
{
    const pw::Ref<sheetcraft::SuperLink> link = object.SuperLink();
    return link && link->Action() > 0;
}

// Kinds that get no frame in view mode.
bool framelessInView(int32_t kind)
{
    return kind == sheetcraft::qoIWSHotArea || kind == sheetcraft::qoIWSButton || kind == sheetcraft::qoIWSPGif ||
           kind == sheetcraft::qoIWCombination;
}

// A stand-in for the designer's loader in view mode, in the order of its
// layer and hook calls; it leaves out what needs the designer's window,
// history, events, transitions, players and hosted controls. It goes when
// the designer lands: renderPage then calls the designer's loader.
class ViewLoader : public sheetcraft::IDesigner {
public:
    ViewLoader(const pw::Ref<sheetcraft::Page>& page, const pw::Ref<layerdeck::qoWorkSpace>& workSpace)
        : page_(page), workSpace_(workSpace)
    {
    }

    pw::Ref<sheetcraft::Page> Page() override { return page_; }
    int32_t EditMode() override { return sheetcraft::qoView; }
    pw::Ref<qoLayer> Layer() override { return pageLayer_; }
    pw::Ref<layerdeck::IWorkSpace> WorkSpace() override { return workSpace_; }

    void RedrawLayer(const pw::Ref<qoLayer>& oLy) override
    {
        oLy->ClearMacros();
        const pw::Ref<IWSObject> object =
            oLy == pageLayer_ ? page_->Image() : pw::refCast<IWSObject>(oLy->TagVariant().toObject());
        if (!object) return;
        const bool linked = isLinked(*object);
        auto record = [&](auto&& draw) {
            draw(*oLy->Macros(layerdeck::qoMAWNormarl, false));
            if (linked) draw(*oLy->Macros(layerdeck::qoMAWMouseTrack, false));
        };
        if (object->BackColor() == -1) {
            oLy->LetBackStyle(layerdeck::qoBackStyleTransParent);
        } else {
            oLy->LetBackStyle(layerdeck::qoBackStyleOpaque);
            record([&](layerdeck::qoLayerMacro& list) { list.DrawBackGround(0, 0, -1, -1, object->BackColor()); });
        }
        if (const pw::Ref<sheetcraft::IWsObjectEvents> events = object->Events())
            events->DrawOnUI(pw::Ref<pw::Object>(this), oLy, sheetcraft::qoView);
        if (!framelessInView(object->GetType()) && object->BorderWidth() >= 1)
            record([&](layerdeck::qoLayerMacro& list) {
                list.DrawFrame(0, 0, -1, -1, object->BorderStyle(), object->BorderWidth(), object->BorderColor(), 15);
            });
    }

    // The grid hooks never run in view mode.
    void ApplyWsObjectChanges(const pw::Ref<qoLayer>&, const pw::Ref<qoLayer>&, const pw::Ref<IWSObject>&,
                              const pw::Ref<IWSObject>&, bool) override
    {
    }

    // Builds the page's layers under root.
    void load(const pw::Ref<qoLayer>& root)
    {
        const int32_t width = page_->Width(), height = page_->Height();
        root->LetTagLong(kRootTag);
        pageLayer_ = root->AppendChild(QStringLiteral("UI"), 0, 0, width, height, false);
        pageLayer_->LetDragDropMode(0);
        pageLayer_->LetCanDragSelectOn(false);
        pageLayer_->LetSizeOrientation(kPageLayerSizeOrientation);
        pageLayer_->Macros(layerdeck::qoMAWNormarl, false)
            ->DrawBackGround(0, 0, -1, -1, page_->BackColor(), V(-1), V(-1), V(-1));
        // The designer's gradient behind the page is left out: the root is
        // the page's size here, so the page's opaque fill covers it all.
        if (auto background = pw::refCast<sheetcraft::Picture>(page_->Image())) {
            background->SetIsContainer(true);
            background->SetTypeAccept(kAcceptedByBackground);
            background->LetUseGDIPlus(false);
        }
        pageLayer_->LetTagVariant(V(pw::Ref<pw::Object>(page_->Image())));
        pageLayer_->LockAll();
        // LoadPageContent.
        RedrawLayer(pageLayer_);
        loadObjects(pageLayer_, page_->Children());
        for (const pw::Ref<qoLayer>& child : pageLayer_->Children()->snapshot())
            if (child->IsCombinationContainer()) child->LockAllInner(2, 3);
        root->SetSize(std::max(root->Width(), width), std::max(root->Height(), height));
    }

private:
    // A group with a template loads its own stored children, as the loader
    // does when it cannot get the component page.
    void loadObjects(const pw::Ref<qoLayer>& parent, const pw::Ref<sheetcraft::WsObjects>& objects)
    {
        if (!objects) return;
        for (int32_t i = 0; i < objects->Count(); ++i) createObjectLayer(parent, objects->Item(i));
    }

    void createObjectLayer(const pw::Ref<qoLayer>& parent, const pw::Ref<IWSObject>& object)
    {
        if (!object) return;
        const pw::Ref<pw::Object> ui(this);
        const pw::Ref<sheetcraft::IWsObjectEvents> events = object->Events();
        if (events) events->BeforeLoad(ui, parent);
        const pw::Ref<qoLayer> layer = parent->AppendChild(object->GUID(), object->Left(), object->Top(),
                                                           object->Width(), object->Height(), false);
        layer->LetTagVariant(V(pw::Ref<pw::Object>(object)));
        layer->LetDragDropMode(0);
        if (const int32_t locks = object->LockMode() & 3) layer->LockAllInner(1, locks);
        layer->LockAll();
        layer->LetMousePointer(isLinked(*object) ? layerdeck::qoMPHand : layerdeck::qoMPDefault);
        if (events) events->AfterLoad(ui, layer);
        RedrawLayer(layer);
        loadObjects(layer, object->existingChildren());
    }

    pw::Ref<sheetcraft::Page> page_;
    pw::Ref<layerdeck::qoWorkSpace> workSpace_;
    pw::Ref<qoLayer> pageLayer_;
};

// The page drawn by a work space attached to the window layer's headless
// host, its whole tree taken through LayoutAndOutput into a buffer of the
// page's size.
QImage drawLayers(const pw::Ref<sheetcraft::Page>& page)
{
    // A windowless host of the page's size: nothing to centre, no scroll bars.
    const QSize size(page->Width(), page->Height());
    const auto host = pw::window::FakeHost::create(QStringLiteral("PictureBox"), size);
    auto workSpace = pw::makeRef<layerdeck::qoWorkSpace>();
    workSpace->LetCanLayOut(false);
    workSpace->Attach(static_cast<int32_t>(host->handle()), size.width(), size.height());
    auto loader = pw::makeRef<ViewLoader>(page, workSpace);
    loader->load(workSpace->Layer());
    workSpace->LetCanLayOut(true);
    pw::Ref<paintwell::cGDIGraphics> gr;
    pw::Ref<paintwell::cGraphics> grPlus;
    workSpace->LayoutAndOutput(gr, grPlus);
    grPlus.reset();
    // The back buffer's pixels where they lie: the image shares them
    // instead of copying the page into a picture first.
    const pw::gfx::SurfacePtr buffer = gr ? pw::gdi::dcSurface(uint32_t(gr->Native())) : nullptr;
    const QImage image = buffer ? buffer->image() : QImage();
    workSpace->Detach();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage renderPage(const pw::Ref<sheetcraft::Page>& page)
{
    if (!page) pw::raise(pw::err::kObjectNotSet, QStringLiteral("renderPage"));
    // A page of a size no screen shows is refused before anything is made.
    const qint64 pixels = qint64(page->Width()) * page->Height();
    if (page->Width() <= 0 || page->Height() <= 0 || page->Width() > kMaxSide || page->Height() > kMaxSide ||
        pixels > kMaxPixels)
        pw::raise(pw::err::kInvalidCall, QStringLiteral("renderPage"),
                  QStringLiteral("the page's size %1 x %2 cannot be drawn").arg(page->Width()).arg(page->Height()));
    struct GdiPlus {
        GdiPlus() { paintwell::mGDIPlus::StartGdiPlus(); }
        ~GdiPlus() { paintwell::mGDIPlus::StopGdiPlus(); }
    } gdiPlus;
    return drawLayers(page);
}

}  // namespace pgtool
