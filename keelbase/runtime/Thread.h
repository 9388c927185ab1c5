#pragma once
// Thread: runs one member of a callback object on a worker QThread, and
// reports the worker's life through events raised on the creating thread.
//
// The Thread belongs to the creating thread. The member on the worker gets
// a WorkerHandle in its place: the few things a worker may read or tell
// (flags, tags, cancel, pause, progress, the context), each safe across the
// two threads. OnThreadStart, OnThreadProgress and OnThreadFinish are posted
// to the creating thread and raised there when it processes its events.
// The Thread is single-thread: it is used on the creating thread only
// (checked in test builds), until a creating thread that ends hands a late
// worker its Thread to release. Cancellation and pausing are cooperative: the worker stops only at its
// pause points (before the member starts, at WorkerHandle::PausePoint and
// whenever it processes its events, as in StopWait.Wait(0)), and ends when
// its member returns. An error that escapes an event handler or the worker's
// code is reported as a warning and reaches no caller.

#include "keelbase/core/Api.h"
#include "platform/Connectable.h"
#include "platform/Events.h"
#include "platform/OwnerThread.h"

#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace keelbase {

struct ThreadLink;
class WorkerThread;

// What a Thread and its worker share across runs: the flags and tags, each
// read and written safely from either side.
struct KEELBASE_API ThreadShared {
    std::atomic<bool> terminateItManually{false};
    std::atomic<bool> isThisRoundOver{false};
    std::atomic<bool> isSuspended{false};
    std::atomic<int32_t> tagLong{0};
    std::atomic<int32_t> progress{0};
    mutable std::mutex tagMutex;  // guards the two tags below
    pw::Variant tagVariant;
    QString tag;

    pw::Variant TagVariant() const;
    QString Tag() const;
    void LetTagVariant(const pw::Variant& value);
    void LetTag(const QString& value);
};

// The worker's view of its Thread: the first argument of the member it
// runs. Every member is safe on any thread; it holds no per-thread state,
// so it may be kept, passed on and released anywhere.
class KEELBASE_API WorkerHandle : public virtual pw::Object {
public:
    WorkerHandle(std::shared_ptr<ThreadShared> shared, std::shared_ptr<ThreadLink> link, int32_t handle,
                 pw::Variant param);
    ~WorkerHandle() override;

    int32_t Handle() const { return handle_; }
    int32_t ID() const;
    int32_t PseudoHandle() const { return -2; }
    // The parameter as it was when the run started, whatever the member
    // does with its own by-reference copy.
    pw::Variant Param() const { return param_; }
    pw::Variant TagVariant() const { return shared_->TagVariant(); }
    QString Tag() const { return shared_->Tag(); }
    int32_t TagLong() const { return shared_->tagLong.load(); }
    bool IsSuspended() const { return shared_->isSuspended.load(); }
    bool TerminateItManually() const { return shared_->terminateItManually.load(); }
    void LetTerminateItManually(bool value) { shared_->terminateItManually.store(value); }
    bool IsThisRoundOver() const { return shared_->isThisRoundOver.load(); }
    void LetIsThisRoundOver(bool value) { shared_->isThisRoundOver.store(value); }
    // True once Terminate was asked or the creating thread has ended: the
    // member should return soon.
    bool CancelRequested() const;
    // Blocks while the Thread is suspended; answers whether the member
    // should go on (false once cancelled).
    bool PausePoint();
    // The member's progress, in units of its own; the creating thread reads
    // it as Thread::Progress and hears of changes through OnThreadProgress
    // (raised once for any number of changes made in between).
    int32_t Progress() const { return shared_->progress.load(); }
    void LetProgress(int32_t value);
    // On the worker while the member runs: the proxy of the context object,
    // whose late-bound calls run on the creating thread. Nothing otherwise.
    pw::Ref<pw::Object> Context() const;

    const pw::MemberTable* memberTable() const override;

private:
    std::shared_ptr<ThreadShared> shared_;
    std::shared_ptr<ThreadLink> link_;
    const int32_t handle_;
    const pw::Variant param_;
};

// The empty launch class, "Keelbase.ILaunch": the worker creates one (or an
// object of the class the caller names) and holds it while it runs.
class KEELBASE_API ILaunch : public virtual pw::Object {};

// The system's numbers of thread priorities.
enum ThreadPriority : int32_t {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
};

class KEELBASE_API Thread : public virtual pw::IConnectable {
public:
    // What Priority answers when no worker runs.
    static constexpr int32_t kPriorityErrorReturn = 0x7FFFFFFF;
    // The class string of an unknown launch class.
    static constexpr int32_t CO_E_CLASSSTRING = static_cast<int32_t>(0x800401F3u);
    // How long Terminate waits for a worker to end.
    static constexpr int kTerminateGraceMs = 2000;

    Thread();
    ~Thread() override;

    // Starts a worker that calls sFunctionName(worker handle, vFuncParam) on
    // oCallBack. Answers the new Handle, or 0 when a worker already runs
    // (nothing changes then) or none could be started, as when the launch
    // object cannot be made. An sDummyProgID that
    // names no registered class raises 0x800401F3 before anything starts.
    int32_t Create(pw::Ref<pw::Object>& oCallBack, QString& sFunctionName, pw::Variant& vFuncParam,
                   const pw::Variant& sDummyProgID = pw::Variant::missing(),
                   const pw::Variant& oContext = pw::Variant::missing());
    // The same with the member at an ordinal of the callback's row (1 the last).
    int32_t CreateEx(const pw::Ref<pw::Object>& oCallBack, int16_t intFuncOrdinal,
                     const pw::Variant& vFuncParam = pw::Variant::missing(),
                     const pw::Variant& sDummyProgID = pw::Variant::missing(),
                     const pw::Variant& oContext = pw::Variant::missing());
    // Asks the worker to end and waits a short while for it, processing this
    // thread's events. True, with OnThreadTerminate and no OnThreadFinish,
    // when it ended in that time; False otherwise (its end is then reported
    // as a normal finish) and when none runs, or when called again (from a
    // handler) while a Terminate waits: the waiting call reports the end.
    bool Terminate(const pw::Variant& lExitCode = pw::Variant::missing());
    bool IsSuspended() const { return shared_->isSuspended.load(); }
    // A cooperative pause: Suspend adds one to the pause count, ResumeIt
    // takes one away (never below 0). False when no worker runs. Suspend,
    // ResumeIt, Terminate, the Priority let and the tag setters raise 5 when
    // called from the worker itself.
    bool Suspend();
    bool ResumeIt();
    int32_t Priority();
    void LetPriority(int32_t value);
    bool TerminateItManually() const { return shared_->terminateItManually.load(); }
    void LetTerminateItManually(bool value) { shared_->terminateItManually.store(value); }
    bool IsThisRoundOver() const { return shared_->isThisRoundOver.load(); }
    void LetIsThisRoundOver(bool value) { shared_->isThisRoundOver.store(value); }
    pw::Variant TagVariant() const { return shared_->TagVariant(); }
    void LetTagVariant(const pw::Variant& value);
    void SetTagVariant(const pw::Variant& value) { LetTagVariant(value); }
    QString Tag() const { return shared_->Tag(); }
    void LetTag(const QString& value);
    int32_t TagLong() const { return shared_->tagLong.load(); }
    void LetTagLong(int32_t value)
    {
        refuseOnWorker();
        shared_->tagLong.store(value);
    }
    // The last progress the worker told through its handle; 0 between runs.
    int32_t Progress() const { return shared_->progress.load(); }
    // Non-zero for one run, 0 before and after it. ID is the worker's
    // system thread id.
    int32_t Handle() const { return handle_.load(); }
    int32_t ID() const { return id_.load(); }
    // The stand-for-self handle, the same on every thread.
    int32_t PseudoHandle() const { return -2; }
    bool IsRunning() const { return id_.load() != 0; }
    // On the worker while the member runs: the proxy of the context object
    // (as WorkerHandle::Context). Nothing elsewhere.
    pw::Ref<pw::Object> Context() const;

    // OnThreadCreateSuccess, OnThreadCreateFailure, OnThreadStart,
    // OnThreadFinish, OnThreadTerminate, OnThreadSuspend, OnThreadResume,
    // OnThreadPriorityChange and, last, OnThreadProgress(oSender,
    // lThreadHandle, lThreadID, lProgress) are raised through this source,
    // with dispatch ids 1 to 9 in that order.
    pw::EventSource& eventSource() override { return events_; }

    const pw::MemberTable* memberTable() const override;

    // Library-internal, on the creating thread: the worker of the given run
    // has started, told its progress or finished; the creating thread is
    // ending, and its workers have until the deadline, which all of them
    // share, to end with it. A worker that ends later releases its Thread
    // itself as its system thread exits.
    void RaiseStart(uint64_t run);
    void RaiseProgress(uint64_t run);
    void RaiseFinish(uint64_t run);
    void creatorEnding(uint64_t run, const QDeadlineTimer& deadline);
    // The creating thread is ending: the worker of that run is asked to end
    // as Terminate asks it (QThread::requestInterruption).
    void interruptWorker(uint64_t run);

private:
    int32_t start(const pw::Ref<pw::Object>& callback, const QString& name, int16_t ordinal, const pw::Variant& param,
                  const pw::Variant& progId, const pw::Variant& context);
    void resetRecord();
    // Waits, bounded, for the worker's last step; false if it is still running.
    bool awaitWorkerEnd();
    // Raises 5 (invalid procedure call) on this Thread's own worker, which
    // must not pause, re-prioritise or end itself, nor write the record.
    void refuseOnWorker() const;
    void raiseEvent(const QString& event, pw::Args args);

    // Atomic because the member may read them on the worker.
    std::atomic<int32_t> handle_{0};
    std::atomic<int32_t> id_{0};
    pw::Ref<Thread> selfRef_;
    pw::Ref<pw::Object> callBack_;
    const std::shared_ptr<ThreadShared> shared_ = std::make_shared<ThreadShared>();

    std::shared_ptr<ThreadLink> link_;
    std::unique_ptr<WorkerThread> worker_;
    uint64_t run_ = 0;
    bool terminating_ = false;
    bool finishArrived_ = false;
    pw::EventSource events_;
    pw::OwnerThread owner_;
};

}  // namespace keelbase
