#include "keelbase/runtime/AsyncInvoke.h"

#include "keelbase/runtime/pInvoke.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/runtime/pMemory.h"
#include "platform/Binding.h"

namespace keelbase {

namespace {
constexpr int32_t kDefaultWait = 10;

int32_t waitOr10(const pw::Variant& v) { return v.isMissing() ? kDefaultWait : v.toLong(); }
}  // namespace

AsyncInvoke::AsyncInvoke()
{
    pw::Ref<pMemory> registry = libraryMemory();
    pw::Ref<pw::IObjectInMemory> self(this);
    memoryIndex_ = registry->Register(self);
    registry_ = pw::WeakRef<pMemory>(registry);
}

// A registered task is held by its registry and cannot end, so an ending
// task has no slot left to give back.
AsyncInvoke::~AsyncInvoke() = default;

void AsyncInvoke::Init(const pw::Ref<pw::Invoke>& oCallBack, const pw::Ref<pw::Invoke>& oCondition, int32_t lTimewait,
                       int32_t lTimeCycCheckCondition)
{
    callBack_ = oCallBack;
    condition_ = oCondition;
    firstWait_ = lTimewait;
    pollInterval_ = lTimeCycCheckCondition;
}

bool AsyncInvoke::Start()
{
    if (timer_) return false;
    timer_ = pw::makeRef<Timer>();
    timerCookie_ = timer_->eventSource().connect([task = pw::WeakRef<AsyncInvoke>(this)](const QString&, pw::Args&) {
        if (pw::Ref<AsyncInvoke> self = task.lock()) self->tick();
    });
    if (firstWait_ > 0) {
        timer_->LetInterval(firstWait_);
    } else if (pollInterval_ > 0) {
        polling_ = true;
        timer_->LetInterval(pollInterval_);
    } else {
        tick();
        return true;
    }
    timer_->LetEnabled(true);
    return true;
}

void AsyncInvoke::tick()
{
    pw::Ref<AsyncInvoke> keep(this);  // giving the slot back may drop the last reference
    bool goesOn = false;
    try {
        goesOn = step();
    } catch (...) {
        // A raising delegate ends the task as well: polling on would only raise
        // again. The error goes on to whoever ticked, the timer host or Start.
        finish();
        throw;
    }
    if (!goesOn) finish();
}

bool AsyncInvoke::step()
{
    // Each delegate is held for its call: it may abort this task, which
    // drops the task's references to them.
    bool holds = true;
    if (const pw::Ref<pw::Invoke> condition = condition_) {
        pw::Variant args = noArguments();
        holds = (*condition)(args).toBool();
    }
    if (holds) {
        if (const pw::Ref<pw::Invoke> callBack = callBack_) {
            pw::Variant args = noArguments();
            (*callBack)(args);
        }
        return false;
    }
    if (!timer_) return false;  // the condition aborted the task
    if (polling_) return true;
    // A running timer takes a negative poll interval (it then never fires
    // early); the tick run within Start has none running, so the task ends.
    if (pollInterval_ > 0 || (pollInterval_ < 0 && timer_->Enabled())) {
        polling_ = true;
        timer_->LetInterval(pollInterval_);
        return true;
    }
    return false;
}

void AsyncInvoke::finish()
{
    stopTimer();
    giveSlotBack();
}

void AsyncInvoke::Abort()
{
    pw::Ref<AsyncInvoke> keep(this);
    stopTimer();
    callBack_.reset();
    giveSlotBack();
}

void AsyncInvoke::stopTimer()
{
    if (!timer_) return;
    pw::Ref<Timer> timer = std::move(timer_);
    timer->eventSource().disconnect(timerCookie_);
    timer->LetEnabled(false);
}

void AsyncInvoke::giveSlotBack()
{
    if (memoryIndex_ < 0) return;
    // Only the slot this very task holds, in the registry it registered in.
    pw::Ref<pMemory> registry = registry_.lock();
    if (registry && registry->holds(memoryIndex_, this)) registry->Giveback(memoryIndex_);
    memoryIndex_ = -1;
}

QString AsyncInvoke::ToString() { return libraryText(u"AsyncInvoke"); }
int32_t AsyncInvoke::GetHashCode() const { return identityHash(this); }
bool AsyncInvoke::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

void AsyncInvoke::Rebirth(const pw::Ref<AsyncInvoke>& r)
{
    if (!r) return;
    callBack_ = r->callBack_;
    condition_ = r->condition_;
    firstWait_ = r->firstWait_;
    pollInterval_ = r->pollInterval_;
    polling_ = r->polling_;
}

pw::Ref<pw::Object> AsyncInvoke::Clone()
{
    auto copy = pw::Ref<AsyncInvoke>::adopt(new AsyncInvoke(Unregistered{}));  // the constructor is private
    copy->Rebirth(pw::Ref<AsyncInvoke>(this));
    return copy;
}

const pw::MemberTable* AsyncInvoke::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Start", member(&AsyncInvoke::Start))
                               .method("Abort", member(&AsyncInvoke::Abort))
                               .method("ToString", member(&AsyncInvoke::ToString))
                               .method("GetHashCode", member(&AsyncInvoke::GetHashCode))
                               .method("Equals", member(&AsyncInvoke::Equals))
                               .method("Rebirth", member(&AsyncInvoke::Rebirth))
                               .method("Clone", member(&AsyncInvoke::Clone)));
    return &table;
}

pw::Ref<AsyncInvoke> newAsyncTask(const pw::Ref<pw::Invoke>& oCallBack, const pw::Variant& oCondition,
                                  const pw::Variant& lTimewait, const pw::Variant& lTimeCycCheckCondition)
{
    pw::Ref<pw::Invoke> condition;
    if (!oCondition.isMissing()) {
        pw::Ref<pw::Object> given = oCondition.toObject();
        condition = pw::refCast<pw::Invoke>(given);
        if (given && !condition) pw::raise(pw::err::kTypeMismatch);
    }
    pw::Ref<AsyncInvoke> task = pw::makeRef<AsyncInvoke>();
    task->Init(oCallBack, condition, waitOr10(lTimewait), waitOr10(lTimeCycCheckCondition));
    return task;
}

}  // namespace keelbase
