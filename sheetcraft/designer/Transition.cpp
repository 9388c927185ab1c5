// Transitions: the effect and its parameters (UITransitionEffect), the
// calls of its provider on worker threads, and the designer's picture of
// the new page that the effect uncovers (UI.DrawTransition).

#include "sheetcraft/designer/UITransitionEffect.h"

#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/Thread.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Binding.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/Reported.h"
#include "platform/graphics/GdipImage.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"

#include <QObject>

#include <algorithm>
#include <limits>

namespace sheetcraft {

// Plays page transitions by calling an effect provider on worker threads, one call at a time.
// Start turns the stored effect and parameters into a ProviderCall, ask queues it, runNext gives
// it a worker, and MethodFinished reports the result and starts the next. Queue, worker and finish
// share one Call, which keeps the pictures alive while the provider works with their bare handles.
// On the designer's side planTransition captures the window, playTransition later renders the new
// page, and DrawTransition composes the final picture and starts the effect.
struct UITransitionEffect::Call {
    ProviderCall call;
    pw::Ref<pw::Object> provider;
    pw::Ref<pw::Picture> prev, next;  // held until this call's finish
    bool slides = false;              // asked by Start
    // Written on the worker, read after its finish.
    QString errText, errSource;
    int32_t errNumber = 0;
};

namespace {

const QString kWarmUpMethod = QStringLiteral("Dummy");
// MethodFinished compares against this name, ignoring case, and leaves the sliding state alone for
// such a call.
const QString kAddressMethod = QStringLiteral("GetPtr");

// The worker's side of one call: the method by name through the
// provider's member table, any error kept for the finish.
class EffectCallRunner : public virtual pw::Object {
public:
    // Shares ownership of the call, so its pictures and error fields outlast the effect object if
    // the worker is still busy when that goes.
    explicit EffectCallRunner(std::shared_ptr<UITransitionEffect::Call> call) : call_(std::move(call)) {}

    void Run(pw::Variant&, pw::Variant&)
    {
        UITransitionEffect::Call& c = *call_;
        try {
            // Invoked on a copy, so the arguments reported at the finish are the ones that were
            // asked.
            pw::Args args = c.call.args;
            pw::invoke(*c.provider, c.call.method, pw::kMethod, args);
        } catch (const pw::Error& e) {
            c.errText = e.description();
            c.errSource = e.source();
            c.errNumber = e.number();
        } catch (const std::exception& e) {
            // Such an exception carries neither source nor number, so errSource stays empty and a
            // general number is put in. With nothing caught, errNumber stays 0.
            c.errText = QString::fromLocal8Bit(e.what());
            c.errNumber = pw::err::kInvalidCall;
        }
    }

    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table =
            pw::MemberTable().method("Run", pw::bind::member(&EffectCallRunner::Run));
        return &table;
    }

private:
    std::shared_ptr<UITransitionEffect::Call> call_;
};

pw::Ref<pw::Object> makeTransitionEffect(const QString& sEffectProviderLib, const QString& sEffectProviderClass)
{
    auto effect = pw::makeRef<UITransitionEffect>();
    effect->Init(sEffectProviderLib, sEffectProviderClass);
    return effect;
}

// Hands the maker to Global.NewUITransitionEffect, which lies in the layer below.
const bool transitionEffectMakerSet = [] {
    // Runs during static initialisation; the bool exists only so that this call is made.
    setTransitionEffectMaker(&makeTransitionEffect);
    return true;
}();

// A missing picture becomes handle 0. The number does not keep the picture alive, so whoever
// passes it on must hold the picture as well.
int32_t transitionHandleOf(const pw::Ref<pw::Picture>& picture)
{
    return picture ? static_cast<int32_t>(picture->handle()) : 0;
}

}  // namespace

// The context object belongs to the thread that creates the effect, and queued finishes are
// delivered on that thread.
UITransitionEffect::UITransitionEffect() : context_(std::make_unique<QObject>()) {}

// Emptying the queue first means no further call can start.
UITransitionEffect::~UITransitionEffect()
{
    waiting_.clear();
    if (thread_) {
        // The handler holds a bare pointer to this object, so it is disconnected before Terminate
        // can set off another event.
        thread_->eventSource().disconnect(threadCookie_);
        // cEffect honours the interruption after its current frame.
        if (thread_->IsRunning()) thread_->Terminate();
    }
}

// Choosing an effect also loads its default parameters and overwrites those set before:
// qoUTESlide, for example, gives speed 5, side 0 and 10 steps. Own values therefore have to be set
// afterwards through the matching Do method. A value without a case is stored and changes no
// parameter.
void UITransitionEffect::LetEffect(int32_t value)
{
    s_.effect = value;
    switch (value) {
        case qoUTEHideToCenter: DoHideToCenter(10, 30); break;
        case qoUTEStretching: DoStretching(10, 2, 30, 0, 0); break;
        case qoUTESlide: DoSlide(5, 0, 10); break;
        case qoUTEBarsDraw: DoBarsDraw(5, 1, 10, 1, true); break;
        case qoUTEBarsMove: DoBarsMove(5, 1, 10, 1, true); break;
        case qoUTEBarsWipe: DoBarsWipe(5, 0, 1, 10); break;
        case qoUTEWipe: DoWipe(5, 0, 5); break;
        case qoUTEWipeIn: DoWipeIn(5, 0, 5); break;
        case qoUTEWipeOut: DoWipeOut(5, 0, 5); break;
        default: break;
    }
}

// The speed is kept in 16 bits. A value of 40000 raises an overflow here, where the bare cast
// would turn it into -25536.
void UITransitionEffect::setSpeed(int32_t lSpeed)
{
    if (lSpeed < std::numeric_limits<int16_t>::min() || lSpeed > std::numeric_limits<int16_t>::max())
        pw::raise(pw::err::kOverflow, QStringLiteral("UITransitionEffect"));
    s_.speed = static_cast<int16_t>(lSpeed);
}

void UITransitionEffect::DoHideToCenter(int32_t lSpeed, int32_t lSteps)
{
    setSpeed(lSpeed);
    s_.steps = lSteps;
}

// Like the other Do methods it only records settings; nothing plays until Start. A later change
// does not reach a call already queued, because callFor has copied the values by then.
void UITransitionEffect::DoStretching(int32_t lSpeed, int32_t lSide, int32_t lSteps, int32_t lRefreshRate,
                                      int32_t lPushMode)
{
    s_.effect = qoUTEStretching;
    setSpeed(lSpeed);
    s_.side = lSide;
    s_.steps = lSteps;
    s_.refreshRate = lRefreshRate;
    s_.pushMode = lPushMode;
}

void UITransitionEffect::DoSlide(int32_t lSpeed, int32_t lSide, int32_t lSteps)
{
    s_.effect = qoUTESlide;
    setSpeed(lSpeed);
    s_.side = lSide;
    s_.steps = lSteps;
}

void UITransitionEffect::DoBarsDraw(int32_t lSpeed, int32_t lOrientation, int32_t lSteps, int32_t lBarSize,
                                    bool bIsFirstBar_RightToLeft)
{
    s_.effect = qoUTEBarsDraw;
    setSpeed(lSpeed);
    s_.orientation = lOrientation;
    s_.steps = lSteps;
    s_.barSize = lBarSize;
    s_.isFirstBarRightToLeft = bIsFirstBar_RightToLeft;
}

void UITransitionEffect::DoBarsMove(int32_t lSpeed, int32_t lOrientation, int32_t lSteps, int32_t lBarSize,
                                    bool bIsFirstBar_RightToLeft)
{
    s_.effect = qoUTEBarsMove;
    setSpeed(lSpeed);
    s_.orientation = lOrientation;
    s_.steps = lSteps;
    s_.barSize = lBarSize;
    s_.isFirstBarRightToLeft = bIsFirstBar_RightToLeft;
}

void UITransitionEffect::DoBarsWipe(int32_t lSpeed, int32_t lSide, int32_t lSteps, int32_t lBarSize)
{
    s_.effect = qoUTEBarsWipe;
    setSpeed(lSpeed);
    s_.side = lSide;
    s_.steps = lSteps;
    s_.barSize = lBarSize;
}

void UITransitionEffect::DoWipe(int32_t lSpeed, int32_t lSide, int32_t lSteps)
{
    s_.effect = qoUTEWipe;
    setSpeed(lSpeed);
    s_.side = lSide;
    s_.steps = lSteps;
}

void UITransitionEffect::DoWipeIn(int32_t lSpeed, int32_t lOrientation, int32_t lSteps)
{
    s_.effect = qoUTEWipeIn;
    setSpeed(lSpeed);
    // The orientation goes into the side field, because callFor sends side for all three wipes.
    s_.side = lOrientation;
    s_.steps = lSteps;
}

void UITransitionEffect::DoWipeOut(int32_t lSpeed, int32_t lOrientation, int32_t lSteps)
{
    s_.effect = qoUTEWipeOut;
    setSpeed(lSpeed);
    // Kept in the side field, as for DoWipeIn.
    s_.side = lOrientation;
    s_.steps = lSteps;
}

// Builds the provider call from the current settings. The order of arguments is a contract with
// the provider: window, previous picture, new picture, speed, then the effect's own values. A
// slide with default settings becomes Slide(hWnd, prev, new, 5, 0, 10).
UITransitionEffect::ProviderCall UITransitionEffect::callFor(int32_t hWnd, int32_t prevHandle,
                                                             int32_t newHandle) const
{
    pw::Args args{pw::Variant(hWnd), pw::Variant(prevHandle), pw::Variant(newHandle), pw::Variant(s_.speed)};
    const auto add = [&](std::initializer_list<int32_t> values) {
        for (const int32_t v : values) args.emplace_back(v);
    };
    QString method;
    switch (s_.effect) {
        case qoUTEHideToCenter:
            method = QStringLiteral("HideToCenter");
            add({s_.steps});
            break;
        case qoUTEStretching:
            method = QStringLiteral("Stretching");
            add({s_.side, s_.steps, s_.refreshRate, s_.pushMode});
            break;
        case qoUTESlide:
            method = QStringLiteral("Slide");
            add({s_.side, s_.steps});
            break;
        case qoUTEBarsDraw:
        case qoUTEBarsMove:
            method = s_.effect == qoUTEBarsDraw ? QStringLiteral("BarsDraw") : QStringLiteral("BarsMove");
            add({s_.orientation, s_.steps, s_.barSize});
            // Added apart from the others, since the helper would turn the flag into an integer.
            args.emplace_back(s_.isFirstBarRightToLeft);
            break;
        case qoUTEBarsWipe:
            method = QStringLiteral("BarsWipe");
            add({s_.side, s_.steps, s_.barSize});
            break;
        case qoUTEWipe:
        case qoUTEWipeIn:
        case qoUTEWipeOut:
            method = s_.effect == qoUTEWipe     ? QStringLiteral("Wipe")
                     : s_.effect == qoUTEWipeIn ? QStringLiteral("WipeIn")
                                                : QStringLiteral("WipeOut");
            add({s_.side, s_.steps});
            break;
        // An empty method name tells Start that there is nothing to play.
        default: return {};
    }
    return {method, std::move(args)};
}

void UITransitionEffect::Init(const QString& sEffectProviderLib, const QString& sEffectProviderClass)
{
    providerLib_ = sEffectProviderLib;
    providerClass_ = sEffectProviderClass;
    try {
        // Only our own library files, from the program's library folder.
        provider_ = keelbase::modCreateObj::CreateObjectFromFile(providerLib_, providerClass_);
    } catch (const pw::Error&) {
        // The failure is not raised to the caller. The warm-up call asked next finds no provider
        // and finishes with an error that names the class and library.
        provider_ = {};
    }
    Ask({kWarmUpMethod, {}});
}

// For calls that are not slides: the sliding flag is not raised, and no pictures are held, so a
// caller that passes picture handles must keep those pictures alive itself.
void UITransitionEffect::Ask(ProviderCall call)
{
    auto c = std::make_shared<Call>();
    c->call = std::move(call);
    ask(std::move(c));
}

void UITransitionEffect::Start(int32_t hWnd, const pw::Ref<pw::Picture>& oNewPicture,
                               const pw::Ref<pw::Picture>& oPrevPicture)
{
    ProviderCall call = callFor(hWnd, transitionHandleOf(oPrevPicture), transitionHandleOf(oNewPicture));
    if (call.method.isEmpty()) return;  // nothing asked: no finish would ever come
    auto c = std::make_shared<Call>();
    c->call = std::move(call);
    // Held from now on, also while the call waits its turn, because the arguments carry only
    // handles.
    c->prev = oPrevPicture;
    c->next = oNewPicture;
    c->slides = true;
    // Set at once, so the effect counts as sliding even while this call still waits behind the
    // warm-up.
    isSliding_ = true;
    ask(std::move(c));
}

// Counts the pictures of the running call and of the waiting ones. A picture held by two calls, or
// as both prev and next, counts twice.
int32_t UITransitionEffect::heldPictureCount() const
{
    int32_t n = 0;
    const auto count = [&](const std::shared_ptr<Call>& c) {
        if (c) n += (c->prev ? 1 : 0) + (c->next ? 1 : 0);
    };
    count(running_);
    for (const auto& c : waiting_) count(c);
    return n;
}

void UITransitionEffect::ask(std::shared_ptr<Call> call)
{
    // The provider is fixed when the call is asked, so a later Init does not change it for calls
    // already in the queue.
    call->provider = provider_;
    waiting_.push_back(std::move(call));
    // With a call running nothing more is needed: its finish starts the next one.
    if (!running_) runNext();
}

void UITransitionEffect::runNext()
{
    if (running_ || waiting_.empty()) return;
    running_ = waiting_.front();
    waiting_.pop_front();
    // A call without a provider still takes the running place until its queued finish arrives, so
    // the order holds and the listener hears of it like any other.
    if (!running_->provider) {
        running_->errText = QStringLiteral("the effect provider %1 of %2 could not be made")
                                .arg(providerClass_, providerLib_);
        running_->errNumber = pw::err::kCannotCreateObject;
        finishLater(running_);
        return;
    }
    // The replaced thread must not report into this object any more. Assigning the new one drops
    // this object's hold on the old thread.
    if (thread_) thread_->eventSource().disconnect(threadCookie_);
    thread_ = pw::makeRef<keelbase::Thread>();
    const std::shared_ptr<Call> call = running_;
    // Finish and termination lead to the same place. Should both arrive for one call, the second
    // is ignored, because MethodFinished accepts only the running call.
    threadCookie_ = thread_->eventSource().connect([this, call](const QString& event, pw::Args&) {
        if (event == QLatin1String("OnThreadFinish") || event == QLatin1String("OnThreadTerminate"))
            finishLater(call);
    });
    pw::Ref<pw::Object> runner = pw::makeRef<EffectCallRunner>(call);
    QString member = QStringLiteral("Run");
    pw::Variant none;
    // A zero result means there is no worker and so no thread event; the finish has to be queued
    // by hand or the queue would stand still.
    if (thread_->Create(runner, member, none) == 0) {
        call->errText = QStringLiteral("no worker could be started for %1").arg(call->call.method);
        call->errNumber = pw::err::kCannotCreateObject;
        finishLater(call);
    }
}

void UITransitionEffect::finishLater(const std::shared_ptr<Call>& call)
{
    // Reported from this thread's events, never inside the call that asked.
    pw::WeakRef<UITransitionEffect> self(this);
    // Two guards cover an effect destroyed in the meantime: Qt drops calls queued for a deleted
    // context object, and the weak reference is locked only when the call is delivered.
    QMetaObject::invokeMethod(
        context_.get(),
        [self, call] {
            pw::runReported(QStringLiteral("UITransitionEffect finish"), [&] {
                if (const pw::Ref<UITransitionEffect> effect = self.lock()) effect->MethodFinished(call);
            });
        },
        Qt::QueuedConnection);
}

void UITransitionEffect::MethodFinished(const std::shared_ptr<Call>& call)
{
    // Lets each call finish once only, as running_ is cleared below or already belongs to a later
    // call.
    if (call != running_) return;
    // The listener may let go of the last outside reference, and the members are still used after
    // it returns.
    const pw::Ref<UITransitionEffect> keep(this);
    // Cleared before the listener is told, so a call it asks for can start right away instead of
    // waiting for a finish that has already come.
    running_ = {};
    const bool address = call->call.method.compare(kAddressMethod, Qt::CaseInsensitive) == 0;
    // The slide lasts while a call Start asked for runs or waits: a warm-up
    // or address finish never ends it early, nor does a call asked after
    // the last slide keep it going.
    if (!address)
        isSliding_ = std::any_of(waiting_.begin(), waiting_.end(), [](const auto& c) { return c->slides; });
    // Comes after the sliding flag is settled: a Start made from inside the listener sets the flag
    // again, and nothing below overwrites it.
    if (finishListener_) finishListener_({call->call, call->errText, call->errSource, call->errNumber, call->next});
    // The call's pictures go with its finish: its worker's run, which the
    // next call replaces, holds the call a while longer.
    call->prev = {};
    call->next = {};
    // Does nothing if the listener has already started a call, since runNext returns while one is
    // running.
    runNext();
}

// The members that can be reached by name. Init, Ask and Start are not among them, and setting
// Effect by name goes through LetEffect and so resets the parameters too.
const pw::MemberTable* UITransitionEffect::memberTable() const
{
    using pw::bind::member;
    using P = UITransitionEffect;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Effect", member(&P::Effect))
                                                                 .let("Effect", member(&P::LetEffect))
                                                                 .get("IsSliding", member(&P::IsSliding))
                                                                 .method("DoHideToCenter", member(&P::DoHideToCenter))
                                                                 .method("DoStretching", member(&P::DoStretching))
                                                                 .method("DoSlide", member(&P::DoSlide))
                                                                 .method("DoBarsDraw", member(&P::DoBarsDraw))
                                                                 .method("DoBarsMove", member(&P::DoBarsMove))
                                                                 .method("DoBarsWipe", member(&P::DoBarsWipe))
                                                                 .method("DoWipe", member(&P::DoWipe))
                                                                 .method("DoWipeIn", member(&P::DoWipeIn))
                                                                 .method("DoWipeOut", member(&P::DoWipeOut)));
    return &table;
}

// --- The designer's side -----------------------------------------------------------

void UI::DrawTransition(const pw::Ref<sheetcraft::Page>& oPage, const pw::Ref<pw::Picture>& oPrevPicture,
                        bool bResetEffect)
{
    // Composes the picture the effect is to uncover on a surface of the window's client size: the
    // background gradient first, then the page's large image at the top, centred across. Without a
    // large image the gradient alone is uncovered.
    const pw::Ref<UITransitionEffect> effect = pw::refCast<UITransitionEffect>(s_.transitionEffect);
    const pw::Ref<IUIHost> host = Host();
    if (!effect || !host || !oPage) return;
    const int32_t hWnd = host->hwnd();
    paintwell::cGDIPlusGlobal factory;
    const paintwell::RECT client = factory.NewcRectFromClient(hWnd)->ToGDIType();
    const pw::Ref<paintwell::cGDIGraphics> surface =
        factory.NewcGDIGraphicsFromSize(client.Right - client.Left, client.Bottom - client.Top);
    const int32_t w = surface->Width(), h = surface->Height();
    surface->FillRectangle2(0, 0, w, h, s_.backColorBegin, s_.backColorEnd, false, true, int32_t(0));
    const pw::Ref<pw::Picture> pageImage = pw::refCast<pw::Picture>(oPage->LargeImage());
    if (pageImage) {
        const pw::Ref<paintwell::cGDIBitmap> bitmap =
            factory.NewcGDIBitmapFromPicture(pageImage, int32_t(0), int32_t(0), int32_t(-1), int32_t(-1));
        // With a surface 800 wide, an image of 1000 is drawn from its column 100 on, so both edges
        // are cut alike, and an image of 600 is placed at x = 100. Odd differences round half to
        // even: 803 against 800 gives 1.5 and so 2.
        const int32_t b = bitmap->Width();
        // Black is left out, so the page's black shows the gradient.
        if (w < b)
            surface->DrawBitmap(bitmap, 0, 0, w, h, int32_t(pw::roundHalfEven((b - w) / 2.0)), int32_t(0), int32_t(0));
        else
            surface->DrawBitmap(bitmap, int32_t(pw::roundHalfEven((w - b) / 2.0)), 0, int32_t(-1), int32_t(-1),
                                int32_t(0), int32_t(0), int32_t(0));
    }
    const pw::Ref<pw::Picture> newPicture = surface->GetPicture(int32_t(0), int32_t(0), int32_t(-1), int32_t(-1));
    // Start takes its own hold on both pictures, so the local references may end with this method.
    effect->Start(hWnd, newPicture, oPrevPicture);
    // Does not disturb the slide just started, whose method and arguments were already copied into
    // its call.
    if (bResetEffect) effect->LetEffect(qoUTENone);
}

// Decides whether the coming page is to be shown with a transition and captures what is needed
// while the window still shows the old one. The page must not be null if an effect is set or view
// is true. The plan is meant for playTransition, which does nothing if play is false.
UI::TransitionPlan UI::planTransition(const pw::Ref<sheetcraft::Page>& page, bool view)
{
    TransitionPlan plan;
    const pw::Ref<UITransitionEffect> effect = pw::refCast<UITransitionEffect>(s_.transitionEffect);
    if (!effect) return plan;
    // Saved before the default below can replace the settings, so that playTransition can restore
    // them when it has to give up.
    plan.before = effect->settings();
    // In view mode the page with this caption gets a bar effect when none is chosen: speed 5,
    // orientation 1, 30 steps, bar size 1. homeDefault marks it as borrowed, so it is taken off
    // again after one play.
    if (effect->Effect() == qoUTENone && view && page->Caption() == QStringLiteral("首页")) {
        effect->DoBarsMove(5, 1, 30, 1, true);
        plan.homeDefault = true;
    }
    if (effect->Effect() <= qoUTENone) return plan;
    plan.play = true;
    const pw::Ref<IUIHost> host = Host();
    paintwell::cGDIPlusGlobal factory;
    // Has to be taken now: once the new page is drawn, the old view can no longer be read from the
    // window.
    if (const pw::Ref<paintwell::cGDIGraphics> window = factory.NewcGDIGraphicsFromHWnd(host ? host->hwnd() : 0))
        plan.captured = window->GetPicture(int32_t(0), int32_t(0), int32_t(-1), int32_t(-1));
    // Drops the earlier picture; playTransition sets a fresh one from the new layout.
    page->SetLargeImage({});
    return plan;
}

void UI::playTransition(const TransitionPlan& plan)
{
    if (!plan.play) return;
    const pw::Ref<UITransitionEffect> effect = pw::refCast<UITransitionEffect>(s_.transitionEffect);
    if (!effect) return;
    pw::Ref<paintwell::cGDIGraphics> rendered;
    pw::Ref<paintwell::cGraphics> renderedPlus;
    pw::Ref<pw::Picture> picture;
    // A root larger than the graphics layer holds plays no transition,
    // though only its visible part is drawn.
    const pw::Ref<layerdeck::qoLayer> root = s_.workSpace->Layer();
    // Counts 4 bytes a pixel and widens to 64 bits before multiplying: a root of 30000 by 30000
    // needs 3,600,000,000 bytes, more than an int32 holds.
    const bool holdable = root->Width() >= 1 && root->Height() >= 1 &&
                          int64_t(root->Width()) * root->Height() * 4 <= pw::gdip::kMaxPixelBytes;
    try {
        // What the window will show once laid out: the root's visible part
        // at the scroll position (the whole root, margin and all, centred
        // on the window would end the effect off the page's place). Only
        // that part is drawn.
        const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea();
        const pw::Ref<IUIHost> host = Host();
        const paintwell::RECT client = paintwell::cGDIPlusGlobal().NewcRectFromClient(host ? host->hwnd() : 0)->ToGDIType();
        const int32_t left = area ? area->LeftPos() : 0, top = area ? area->TopPos() : 0;
        if (holdable) {
            // Scrolled to (200, 50) with a client area of 800 by 600, this asks for the part from
            // (200, 50) to (1000, 650).
            root->LayoutPartAndOutput({.Left = left,
                                       .Top = top,
                                       .Right = left + (client.Right - client.Left),
                                       .Bottom = top + (client.Bottom - client.Top)},
                                      rendered, renderedPlus);
            if (rendered) picture = rendered->GetPicture(0, 0, int32_t(-1), int32_t(-1));
        }
    } catch (const pw::Error&) {
        // A failed rendering is treated like a root that is too large: the page appears without a
        // transition and no error reaches the caller.
        picture = {};
    }
    // Restoring the saved settings also removes the borrowed default, which would otherwise stay
    // on as the chosen effect.
    if (!picture) {
        // Past what the graphics layer can hold: this load plays nothing.
        effect->restore(plan.before);
        return;
    }
    // Must precede DrawTransition, which takes the new page's picture from LargeImage.
    s_.page->SetLargeImage(picture);
    // homeDefault is passed as the reset flag, so only the borrowed effect is cleared after its
    // start and a chosen one stays for the next page.
    DrawTransition(s_.page, plan.captured, plan.homeDefault);
}

// True from Start until the last slide asked for has finished, waiting ones included; false when
// there is no effect object.
bool UI::transitionSliding() const
{
    const pw::Ref<UITransitionEffect> effect = pw::refCast<UITransitionEffect>(s_.transitionEffect);
    return effect && effect->IsSliding();
}

}  // namespace sheetcraft
