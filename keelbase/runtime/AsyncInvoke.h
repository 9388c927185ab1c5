#pragma once
// AsyncInvoke: runs a delegate later on the thread's event loop, after a
// first wait or as soon as a condition delegate answers True, asked at a
// poll interval. A task keeps itself alive in the thread's live-object
// registry from its creation until it has run or is aborted, so a client may
// drop it right after Start. A delegate that raises ends its task too; the
// error goes on to the timer host (or to the caller of Start).

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/runtime/Timer.h"

namespace keelbase {

class pMemory;

class KEELBASE_API AsyncInvoke : public virtual pw::IObjectInMemory,
                                 public virtual pw::IObject,
                                 public virtual pw::ICloneable {
public:
    // Registers the new task in the thread's registry.
    AsyncInvoke();
    ~AsyncInvoke() override;

    // False when already started. With neither a first wait nor a poll
    // interval above 0 the task runs its tick before Start returns.
    bool Start();
    // Stops the timer, drops the callback and gives the slot back.
    void Abort();

    QString ToString() override;
    int32_t GetHashCode() const;
    bool Equals(pw::Variant& Value) override;
    // Takes over r's delegates, waits and polling state; this task keeps its
    // own slot and timer.
    void Rebirth(const pw::Ref<AsyncInvoke>& r);
    // An unstarted copy that is not registered (MemoryIndex -1).
    pw::Ref<pw::Object> Clone() override;
    int32_t GetHashcode() override { return GetHashCode(); }

    // IObjectInMemory: the registry slot, and the task itself.
    int32_t Index() override { return memoryIndex_; }
    void LetIndex(int32_t value) override { memoryIndex_ = value; }
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }

    // Library-internal.
    void Init(const pw::Ref<pw::Invoke>& oCallBack, const pw::Ref<pw::Invoke>& oCondition, int32_t lTimewait,
              int32_t lTimeCycCheckCondition);
    int32_t GetMemoryIndex() const { return memoryIndex_; }
    void SetMemoryIndex(int32_t index) { memoryIndex_ = index; }
    bool started() const { return bool(timer_); }

    const pw::MemberTable* memberTable() const override;

private:
    struct Unregistered {};
    explicit AsyncInvoke(Unregistered) {}

    void tick();
    // One tick's work; false when the task is done.
    bool step();
    void finish();
    void stopTimer();
    void giveSlotBack();

    pw::Ref<pw::Invoke> callBack_;
    pw::Ref<pw::Invoke> condition_;  // Nothing: always true
    int32_t firstWait_ = 0;
    int32_t pollInterval_ = 0;
    int32_t memoryIndex_ = -1;
    bool polling_ = false;
    pw::Ref<Timer> timer_;
    int timerCookie_ = 0;
    pw::WeakRef<pMemory> registry_;  // the one this task registered in
};

// Lib.NewAsyncTask: a new task with its delegates and waits. Missing waits
// are 10 ms; a missing condition is Nothing.
KEELBASE_API pw::Ref<AsyncInvoke> newAsyncTask(const pw::Ref<pw::Invoke>& oCallBack,
                                               const pw::Variant& oCondition = pw::Variant::missing(),
                                               const pw::Variant& lTimewait = pw::Variant::missing(),
                                               const pw::Variant& lTimeCycCheckCondition = pw::Variant::missing());

}  // namespace keelbase
