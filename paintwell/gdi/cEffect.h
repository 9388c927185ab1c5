#pragma once
// Nine transition effects from one picture to another on a window. Each
// effect is one blocking call on the calling thread: it copies the two
// bitmaps onto surfaces of its own, composes every frame in a 32-bit back
// buffer of the window's client size, and shows a frame by copying the whole
// back buffer onto the window. Before each frame it waits lSpeed ms while
// the thread's events are processed. It returns once the window shows the
// new picture (Stretching may end earlier, by CancelExecution).
//
// The caller keeps both bitmaps alive and draws on neither while the call
// runs; the effect reads them only at its start. The call holds the effect
// and the step wait it began with, so an event processed during a wait may
// release the effect or set another wait.
//
// Arguments out of range: steps and bar sizes below 1 count as 1; lSpeed is
// held to 0 … 214,748 ms. A termination request of the calling QThread
// (isInterruptionRequested) ends any effect after its current frame.

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace paintwell {

enum qoDirectionEnum : int32_t { qoUp = 0, qoDown = 1, qoLeft = 2, qoRight = 3 };
enum qoPushModeEnum : int32_t { qoPushing = 0, qoHiding = 1, qoMoving = 2 };
enum qoOrientationEnum : int32_t { qoVertical = 0, qoHorizontal = 1 };

class PAINTWELL_API cEffect : public virtual pw::Object {
public:
    // Waits the given milliseconds before a frame. The default processes the
    // calling thread's events until the time is up; tests put in one that
    // records the request and returns at once.
    using StepWaiter = std::function<void(int32_t ms)>;

    cEffect();

    void Dummy() {}
    // An identity of this object, non-zero, never an address.
    int32_t GetPtr() const { return identity_; }
    pw::Ref<cEffect> Object() { return pw::Ref<cEffect>(this); }
    // May be called from any thread; only Stretching reads it.
    void CancelExecution() { cancel_.store(true); }

    // Left out: 10, qoLeft, 30, 0, qoPushing.
    void Stretching(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                    const pw::Variant& lSpeed = pw::Variant::missing(),
                    const pw::Variant& lSide = pw::Variant::missing(),
                    const pw::Variant& lSteps = pw::Variant::missing(),
                    const pw::Variant& lRefreshRate = pw::Variant::missing(),
                    const pw::Variant& lPushMode = pw::Variant::missing());
    // Left out: 5, qoUp, 10.
    void Slide(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
               const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
               const pw::Variant& lSteps = pw::Variant::missing());
    // Left out: 5, qoHorizontal, 10, 1, true.
    void BarsDraw(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                  const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
                  const pw::Variant& lSteps = pw::Variant::missing(),
                  const pw::Variant& lBarSize = pw::Variant::missing(),
                  const pw::Variant& bIsFirstBar_RightToLeft = pw::Variant::missing());
    void BarsMove(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                  const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
                  const pw::Variant& lSteps = pw::Variant::missing(),
                  const pw::Variant& lBarSize = pw::Variant::missing(),
                  const pw::Variant& bIsFirstBar_RightToLeft = pw::Variant::missing());
    // Left out: 5, qoUp, 1, 10.
    void BarsWipe(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                  const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
                  const pw::Variant& lSteps = pw::Variant::missing(),
                  const pw::Variant& lBarSize = pw::Variant::missing());
    // Left out: 5, qoUp, 5.
    void Wipe(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
              const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
              const pw::Variant& lSteps = pw::Variant::missing());
    // Left out: 5, qoVertical, 5.
    void WipeIn(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
                const pw::Variant& lSteps = pw::Variant::missing());
    void WipeOut(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                 const pw::Variant& lSpeed = pw::Variant::missing(), const pw::Variant& lSide = pw::Variant::missing(),
                 const pw::Variant& lSteps = pw::Variant::missing());
    // Always ten blended frames 50 ms apart: lSpeed and lSteps are not used.
    void HideToCenter(int32_t lhWndDest, int32_t lPrevPicHandle, int32_t lNewPicHandle,
                      const pw::Variant& lSpeed = pw::Variant::missing(),
                      const pw::Variant& lSteps = pw::Variant::missing());

    // Library-internal: replaces the step wait (an empty one restores it).
    void setStepWaiter(StepWaiter waiter) { waiter_ = std::move(waiter); }
    // The step wait itself: processes the calling thread's events until ms
    // have passed or the thread is asked to end.
    static void waitProcessingEvents(int32_t ms);

    const pw::MemberTable* memberTable() const override;

private:
    void bars(bool move, int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& speed, const pw::Variant& side,
              const pw::Variant& steps, const pw::Variant& barSize, const pw::Variant& firstRightToLeft);
    void wipeInOut(bool out, int32_t hWnd, int32_t hOld, int32_t hNew, const pw::Variant& speed,
                   const pw::Variant& side, const pw::Variant& steps);

    std::atomic<bool> cancel_{false};
    const int32_t identity_;
    StepWaiter waiter_;
};

}  // namespace paintwell
