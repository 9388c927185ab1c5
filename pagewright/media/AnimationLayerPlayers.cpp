/*
 * Shows an animated GIF or a Flash movie inside a layer by stacking three pictures: a copy of what
 * lies below the layer, painted by the player itself, the animation child, and an overlay with
 * what lies above. Derived constructors make the child and then call makeOverlay. Initial ties the
 * player to a work space and a layer and has to come before Draw, which captures both copies. Play
 * resolves the source and starts the child at once or when a fetch completes.
 */
#include "pagewright/media/AnimationLayerPlayers.h"

#include "pagewright/media/qoGifPlayer.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Binding.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/Surface.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SourceResolution.h"

namespace pagewright {

namespace {

sheetcraft::DataProvider* animationProvider(const pw::Ref<pw::Object>& oUI)
{
    const auto designer = pw::refCast<sheetcraft::IDesigner>(oUI);
    const pw::Ref<sheetcraft::Page> page = designer ? designer->Page() : nullptr;
    return page ? page->DataProvider().get() : nullptr;
}

}  // namespace

AnimationLayerPlayer::AnimationLayerPlayer(QWidget* parent, const QString& name, const QString& className)
    : UserControl(parent, name, noEvents(), className),
      source_(std::make_unique<sheetcraft::SourceResolution>(sheetcraft::SourceResolution::Variant::Animation))
{
    setBackgroundTransparent(true);
    LetScaleMode(Twips);
    // A remote completion: an empty path (a failed fetch) changes nothing.
    source_->setCompletion([this](const QString& path) {
        if (!path.isEmpty()) startAnimation(path, true);
    });
}

AnimationLayerPlayer::~AnimationLayerPlayer() { terminateOnce(); }

void AnimationLayerPlayer::makeOverlay()
{
    fore_ = pw::makeRef<qoFore>(widget(), QStringLiteral("qoFore"));
    fore_->setContainerUnits(Twips);
    Resize();
}

// Needs makeOverlay to have run, as fore_ is used unchecked. The overlay is raised after the child
// is set up so that it stays in front, and initialised_ comes last because the captures do nothing
// without it.
void AnimationLayerPlayer::Initial(const pw::Ref<layerdeck::qoWorkSpace>& oWs, const pw::Ref<layerdeck::qoLayer>& oLy)
{
    workSpace_ = oWs;
    layer_ = oLy;
    initialChild();
    fore_->UserControl::ZOrder();
    initialised_ = true;
}

// Lets go of the work space and layer but keeps background_, so Paint can still draw the last
// copy; the captures stop until Initial runs again.
void AnimationLayerPlayer::Terminate()
{
    workSpace_.reset();
    layer_.reset();
    initialised_ = false;
}

void AnimationLayerPlayer::Draw()
{
    if (!initialised_) return;
    ResetBackGround();
    ResetForeGround();
}

void AnimationLayerPlayer::Move(int32_t left, int32_t top, int32_t width, int32_t height)
{
    UserControl::Move(left, top, pw::Variant(width), pw::Variant(height));
}

// Takes a position, not an offset, and is bound as Move in the member table. A missing vTop is
// replaced by the present Top.
void AnimationLayerPlayer::MoveBy(int32_t lLeft, const pw::Variant& vTop, const pw::Variant& vWidth,
                                  const pw::Variant& vHeight)
{
    UserControl::Move(lLeft, vTop.isMissing() ? Top() : vTop.toDouble(), vWidth, vHeight);
}

// Draws one part of the work space's picture, below or above the layer, into a new surface of the
// layer's size. layer_ and workSpace_ are used unchecked, so the callers test them first; none is
// answered if no surface can be made.
pw::Ref<paintwell::cGDIGraphics> AnimationLayerPlayer::capture(bool below)
{
    paintwell::cGDIPlusGlobal factory;
    const pw::Ref<paintwell::cGDIGraphics> gr = factory.NewcGDIGraphicsFromSize2(layer_->Width(), layer_->Height());
    if (!gr) return {};
    // The same labels are drawn at every capture: the new DC draws its texts
    // through the layouts the previous copy's DC kept, so they are shaped once.
    if (const pw::Ref<paintwell::cGDIGraphics> previous = below ? background_ : fore_->surface()) {
        const auto from = pw::gdi::dc(pw::gdi::Handle(previous->Native()));
        const auto to = pw::gdi::dc(pw::gdi::Handle(gr->Native()));
        if (from && to) to->laidText = from->laidText;
    }
    // Whatever the layout leaves unpainted keeps the key colour, which marks it as see-through
    // when the copy is used.
    gr->Clear(pw::Variant(kAnimationColorKey));
    pw::Ref<paintwell::cGraphics> grPlus = factory.NewcGraphicsFromHDC(gr->Native());
    if (grPlus) {
        grPlus->SetTextRenderingHint(5);
        grPlus->SetSmoothingMode(4);
    }
    if (below)
        workSpace_->LayoutBkgForAnimationLayer(layer_, gr, grPlus);
    else
        workSpace_->LayoutForeForAnimationLayer(layer_, gr, grPlus);
    return gr;
}

// If the capture fails, the previous copy stays. The hook runs after background_ is replaced
// because qoFlash reads the new copy through background().
void AnimationLayerPlayer::ResetBackGround()
{
    if (!initialised_ || !workSpace_ || !layer_) return;
    // Shown at the next paint.
    if (pw::Ref<paintwell::cGDIGraphics> gr = capture(true)) {
        background_ = std::move(gr);
        backgroundCaptured();
    }
}

void AnimationLayerPlayer::ResetForeGround()
{
    if (!initialised_ || !workSpace_ || !layer_) return;
    if (const pw::Ref<paintwell::cGDIGraphics> gr = capture(false)) fore_->Initial(gr);
}

// Show starts a path that is known already and Hide hides the player. For other outcomes nothing
// changes here; a fetch later reaches startAnimation through the completion set in the
// constructor, with fetched true.
void AnimationLayerPlayer::Play(const pw::Ref<pw::Object>& oUI, const QString& sFile)
{
    const sheetcraft::SourceResolution::Answer answer = source_->resolve(animationProvider(oUI), sFile);
    switch (answer.outcome) {
        case sheetcraft::SourceResolution::Outcome::Show: startAnimation(answer.path, false); break;
        case sheetcraft::SourceResolution::Outcome::Hide: LetVisible(false); break;
        default: break;  // a fetch reports later
    }
}

bool AnimationLayerPlayer::fetching() const { return source_->isFetching(); }

void AnimationLayerPlayer::Paint()
{
    // The copy keeps its own size: after Terminate there is no layer to ask.
    if (!background_) return;
    if (const uint32_t dc = hDC())
        background_->DrawToDc(int32_t(dc), 0, 0, background_->Width(), background_->Height(), 0, 0,
                              pw::Variant(kAnimationColorKey));
}

// The child and the overlay both fill the control. The null tests cover a resize that arrives
// before both exist.
void AnimationLayerPlayer::Resize()
{
    const double w = ScaleWidth(), h = ScaleHeight();
    if (const pw::Ref<UserControl> child = animationChild())
        child->UserControl::Move(0, 0, pw::Variant(w), pw::Variant(h));
    if (fore_) fore_->UserControl::Move(0, 0, pw::Variant(w), pw::Variant(h));
}

void AnimationLayerPlayer::ReadPropertiesHandler(pw::IProperties&)
{
    if (!UserMode()) setBackgroundTransparent(false);
}

const pw::MemberTable* AnimationLayerPlayer::memberTable() const
{
    using pw::bind::member;
    using T = AnimationLayerPlayer;
    // Built once and shared by later calls, so the entries must not depend on this instance; the
    // captured this serves only to reach the base table, whose copy is extended. The casts pick
    // one overload of a name.
    static const pw::MemberTable& table = pw::permanentTable([this] {
        pw::MemberTable t = *UserControl::memberTable();
        t.method("Initial", member(&T::Initial))
            .method("Terminate", member<T>(static_cast<void (T::*)()>(&T::Terminate)))
            .method("Draw", member(&T::Draw))
            .method("Play", member(&T::Play))
            .method("ZOrder", member<T>(static_cast<void (T::*)()>(&T::ZOrder)))
            .get("Visible", member<T>(static_cast<bool (T::*)() const>(&T::Visible)))
            .let("Visible", member<T>(static_cast<void (T::*)(bool)>(&T::LetVisible)))
            .method("Move", member(&T::MoveBy))
            .get("Layer", member(&T::Layer))
            .method("ResetBackGround", member(&T::ResetBackGround))
            .method("ResetForeGround", member(&T::ResetForeGround));
        return t;
    }());
    return &table;
}

// --- the GIF view -----------------------------------------------------------

GifView::GifView(QWidget* parent, const QString& name)
    : UserControl(parent, name, noEvents(), QStringLiteral("qoGifPlayer")), player_(pw::makeRef<qoGifPlayer>(widget()))
{
    setBackgroundTransparent(true);
    player_->setParentWindow(hWnd());
    player_->repainted = [this] { Refresh(); };
}

GifView::~GifView() { terminateOnce(); }

// Copies the player's surface one to one. Either handle may be zero, the source also after
// Terminate, and then nothing is drawn.
void GifView::Paint()
{
    const uint32_t dc = hDC();
    const uint32_t source = player_ ? player_->surfaceDc() : 0;
    if (!dc || !source) return;
    const int w = player_->innerWidth(), h = player_->innerHeight();
    pw::gdi::drawnPixelsBlt(dc, 0, 0, w, h, source, 0, 0, w, h);
}

void GifView::Resize()
{
    const std::shared_ptr<pw::window::WidgetHost> window = host();
    if (!window || !player_) return;
    const QSize size = window->clientSize();
    player_->resize(size.width(), size.height());
    player_->paint();
}

void GifView::Show()
{
    if (player_) player_->shown();
}

void GifView::Hide()
{
    if (player_) player_->hidden();
}

// The player is moved out of player_ first, so a call arriving during terminate, or a second
// Terminate, finds none and returns. The repainted callback holds a bare this, so it is cleared
// before the player shuts down.
void GifView::Terminate()
{
    if (!player_) return;
    const pw::Ref<qoGifPlayer> player = std::move(player_);
    player->repainted = nullptr;
    player->terminate();
}

// --- qoGif ------------------------------------------------------------------

qoGif::qoGif(QWidget* parent, const QString& name) : AnimationLayerPlayer(parent, name, QStringLiteral("qoGif"))
{
    gif_ = pw::makeRef<GifView>(widget(), QStringLiteral("Gif"));
    gif_->setContainerUnits(Twips);
    makeOverlay();
}

qoGif::~qoGif() { terminateOnce(); }

void qoGif::initialChild()
{
    gif_->player().SetTmrOwner(ContainerHwnd());
    gif_->player().LetStretch(2);
}

// Shows the player again, since an earlier Hide answer may have hidden it. A fetched file is
// loaded like a local one, so the flag is ignored.
void qoGif::startAnimation(const QString& path, bool)
{
    LetVisible(true);
    gif_->player().LoadAnimatedGIF_File(path);
    gif_->player().LetAction(1);
}

// --- qoFlash ----------------------------------------------------------------

qoFlash::qoFlash(QWidget* parent, const QString& name) : AnimationLayerPlayer(parent, name, QStringLiteral("qoFlash"))
{
    flash_ = pw::makeRef<FlashMovie>(widget(), QStringLiteral("Flash"));
    flash_->setContainerUnits(Twips);
    // The settings the movie control is made with.
    flash_->LetQuality(QStringLiteral("High"));
    flash_->LetScaleMode(0);
    flash_->LetPlaying(true);
    flash_->LetLoop(true);
    flash_->LetMenu(true);
    flash_->LetAllowNetworking(QStringLiteral("all"));
    flash_->LetAllowFullScreen(QStringLiteral("false"));
    flash_->LetWMode(QStringLiteral("Transparent"));
    makeOverlay();
}

qoFlash::~qoFlash() { terminateOnce(); }

void qoFlash::initialChild() { flash_->LetWMode(QStringLiteral("Transparent")); }

// Hands the movie the background as its backdrop, with the key colour made transparent. Without a
// surface the movie keeps its earlier backdrop.
void qoFlash::backgroundCaptured()
{
    const pw::Ref<paintwell::cGDIGraphics> copy = background();
    const auto dc = copy ? pw::gdi::dc(pw::gdi::Handle(copy->Native())) : nullptr;
    if (!dc || !dc->surface()) return;
    QImage picture = dc->surface()->image().convertToFormat(QImage::Format_ARGB32);
    // The key as a COLORREF: blue in the high byte.
    const QRgb key = qRgb(kAnimationColorKey & 0xFF, (kAnimationColorKey >> 8) & 0xFF, (kAnimationColorKey >> 16) & 0xFF);
    // A COLORREF of 0x00FF8040, for example, has red 0x40, green 0x80 and blue 0xFF, so the key to
    // compare would be 0xFF4080FF. Alpha is forced to full before the comparison, so a pixel
    // matches by colour alone, and a match becomes 0, fully transparent.
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
    flash_->setBackdrop(picture);
}

// A fetched file goes through playFetched, a direct path through LetMovie; playing is switched on
// again for both.
void qoFlash::startAnimation(const QString& path, bool fetched)
{
    flash_->LetPlaying(true);
    if (fetched)
        flash_->playFetched(path);
    else
        flash_->LetMovie(path);
    LetVisible(true);
}

}  // namespace pagewright
