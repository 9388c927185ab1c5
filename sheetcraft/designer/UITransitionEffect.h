#pragma once
// UITransitionEffect: the effect a designer plays when it shows a new page,
// with its parameters, played by an effect provider (the graphics library's
// "cEffect") made by the class loader from one of our own library files.
// Each call the provider is asked for runs as one run of the runtime's
// worker Thread, one after another in the order asked; its finish, raised
// on this thread, ends IsSliding once no later call is waiting. Each call
// holds its two pictures until its own finish. Ending the object ends a
// running effect through the worker's interruption.

#include "platform/Dispatch.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QObject;

namespace keelbase {
class Thread;
}

namespace sheetcraft {

enum qoUITransitionEffectEnum : int32_t {
    qoUTENone = 0,
    qoUTEHideToCenter = 1,
    qoUTEStretching = 2,
    qoUTESlide = 3,
    qoUTEBarsDraw = 4,
    qoUTEBarsMove = 5,
    qoUTEBarsWipe = 6,
    qoUTEWipe = 7,
    qoUTEWipeIn = 8,
    qoUTEWipeOut = 9,
};

class SHEETCRAFT_API UITransitionEffect : public virtual pw::Object {
public:
    // The chosen effect and its parameters, as a whole.
    struct Settings {
        int32_t effect = qoUTENone;
        int16_t speed = 0;
        int32_t side = 0;
        int32_t orientation = 0;
        int32_t steps = 0;
        int32_t barSize = 0;
        int32_t refreshRate = 0;
        int32_t pushMode = 0;
        bool isFirstBarRightToLeft = false;
    };
    // One call of the provider: its method and arguments.
    struct ProviderCall {
        QString method;
        pw::Args args;
    };

    UITransitionEffect();
    ~UITransitionEffect() override;

    int32_t Effect() const { return s_.effect; }
    // Stores the value, then that effect's default parameters; 0 and values
    // outside 1..9 change nothing else.
    void LetEffect(int32_t value);
    bool IsSliding() const { return isSliding_; }
    int16_t Speed() const { return s_.speed; }
    int32_t Side() const { return s_.side; }
    int32_t Orientation() const { return s_.orientation; }
    int32_t Steps() const { return s_.steps; }
    int32_t BarSize() const { return s_.barSize; }
    int32_t RefreshRate() const { return s_.refreshRate; }
    int32_t PushMode() const { return s_.pushMode; }
    bool IsFirstBarRightToLeft() const { return s_.isFirstBarRightToLeft; }

    // Each stores lSpeed as a 16-bit value: outside -32768..32767 it raises
    // 6 (overflow), after Effect is set and before any other field is.
    void DoHideToCenter(int32_t lSpeed, int32_t lSteps);  // Effect unchanged
    void DoStretching(int32_t lSpeed, int32_t lSide, int32_t lSteps, int32_t lRefreshRate, int32_t lPushMode);
    void DoSlide(int32_t lSpeed, int32_t lSide, int32_t lSteps);
    void DoBarsDraw(int32_t lSpeed, int32_t lOrientation, int32_t lSteps, int32_t lBarSize,
                    bool bIsFirstBar_RightToLeft);
    void DoBarsMove(int32_t lSpeed, int32_t lOrientation, int32_t lSteps, int32_t lBarSize,
                    bool bIsFirstBar_RightToLeft);
    void DoBarsWipe(int32_t lSpeed, int32_t lSide, int32_t lSteps, int32_t lBarSize);
    void DoWipe(int32_t lSpeed, int32_t lSide, int32_t lSteps);
    void DoWipeIn(int32_t lSpeed, int32_t lOrientation, int32_t lSteps);
    void DoWipeOut(int32_t lSpeed, int32_t lOrientation, int32_t lSteps);

    // Library-internal.
    // Keeps the provider's library and class, makes the provider and asks
    // for the warm-up call "Dummy".
    void Init(const QString& sEffectProviderLib, const QString& sEffectProviderClass);
    // Plays the chosen effect on the window from the previous picture to the
    // new one; with no effect, or one outside 1..9, nothing is asked and
    // IsSliding stays as it was.
    void Start(int32_t hWnd, const pw::Ref<pw::Picture>& oNewPicture, const pw::Ref<pw::Picture>& oPrevPicture);
    // Asks the provider for one call by name, after those asked before; its
    // finish is reported as every other's. A call asked here holds no
    // pictures and never starts a slide.
    void Ask(ProviderCall call);
    // The call the chosen effect makes: the window and the two bitmap
    // handles, then its fields (speed 16-bit, the bar flag Boolean); an
    // empty method with no effect or one outside 1..9.
    ProviderCall callFor(int32_t hWnd, int32_t prevHandle, int32_t newHandle) const;
    Settings settings() const { return s_; }
    void restore(const Settings& settings) { s_ = settings; }
    // The pictures the calls still running or waiting hold.
    int32_t heldPictureCount() const;
    // What one finish reports: the call, the error text, source and number
    // caught on the worker, and the new picture the call held.
    struct FinishReport {
        ProviderCall call;
        QString errText, errSource;
        int32_t errNumber = 0;
        pw::Ref<pw::Picture> newPicture;
    };
    // Runs once for each finish, after it is handled.
    using FinishListener = std::function<void(const FinishReport&)>;
    void setFinishListener(FinishListener listener) { finishListener_ = std::move(listener); }

    const pw::MemberTable* memberTable() const override;

    // One asked call with what it holds (Transition.cpp).
    struct Call;

private:
    void setSpeed(int32_t lSpeed);
    void ask(std::shared_ptr<Call> call);
    void runNext();
    void finishLater(const std::shared_ptr<Call>& call);
    void MethodFinished(const std::shared_ptr<Call>& call);

    Settings s_;
    bool isSliding_ = false;
    QString providerLib_, providerClass_;
    pw::Ref<pw::Object> provider_;
    std::deque<std::shared_ptr<Call>> waiting_;
    std::shared_ptr<Call> running_;
    pw::Ref<keelbase::Thread> thread_;
    int threadCookie_ = 0;
    std::unique_ptr<QObject> context_;  // queued finishes run in its place
    FinishListener finishListener_;
};

// What a load decided for its transition before building the page (the
// capture of the window and the settings to restore), kept until the page
// is built.
struct UITransitionPlan {
    bool play = false;
    bool homeDefault = false;
    pw::Ref<pw::Picture> captured;
    UITransitionEffect::Settings before;
};

}  // namespace sheetcraft
