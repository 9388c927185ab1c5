#include "keelbase/runtime/StopWait.h"

#include "keelbase/core/ObjectDefaults.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <limits>

namespace keelbase {

namespace {
const pw::ClassRegistration stopWaitClass{"Keelbase", "StopWait",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<StopWait>()); }};

// Wakes the thread's event loop when the wait is due, so a blocking
// processEvents never outlasts the wait.
class WakeUp : public QObject {
public:
    bool arm(qint64 ms)
    {
        if (id_ == 0) id_ = startTimer(int(ms), Qt::PreciseTimer);
        return id_ != 0;
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        killTimer(id_);
        id_ = 0;
    }

private:
    int id_ = 0;
};
}  // namespace

bool StopWait::Wait(int32_t lMiliSec)
{
    // The system's relative due time is counted in 100 ns steps in 32 bits.
    const int64_t due = int64_t{lMiliSec} * 10000;
    if (due > std::numeric_limits<int32_t>::max() || due < std::numeric_limits<int32_t>::min())
        pw::raise(pw::err::kOverflow);

    QDeadlineTimer deadline(std::max(lMiliSec, 0), Qt::PreciseTimer);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        // No event loop on this thread: nothing to process, only the time to let pass.
        QThread::msleep(std::max<qint64>(deadline.remainingTime(), 0));
        return false;
    }
    WakeUp wakeUp;
    do {
        const qint64 remaining = deadline.remainingTime();
        if (remaining > 0 && wakeUp.arm(remaining)) {
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            dispatcher->processEvents(QEventLoop::AllEvents);
            if (remaining > 0) QThread::msleep(1);  // no wake-up to block on: poll, still bounded
        }
    } while (!deadline.hasExpired());
    return false;
}

bool StopWait::WaitSpan(pw::Ref<TimeSpan>& oSpan)
{
    if (!oSpan) return false;
    Wait(spanMilliseconds(*oSpan));
    return false;
}

int32_t StopWait::spanMilliseconds(const TimeSpan& span) { return pw::Variant(span.TotalMilliseconds()).toLong(); }

QString StopWait::ToString() { return libraryText(u"StopWait"); }
int32_t StopWait::GetHashCode() const { return identityHash(this); }
bool StopWait::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

const pw::MemberTable* StopWait::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Wait", member(&StopWait::Wait))
                               .method("WaitSpan",
                                       [](pw::Object& self, pw::Args& args) -> pw::Variant {
                                           if (args.size() != 1) pw::raise(pw::err::kWrongArgumentCount);
                                           auto span = pw::bind::Arg<pw::Ref<TimeSpan>>::from(args[0]);
                                           return dynamic_cast<StopWait&>(self).WaitSpan(span);
                                       })
                               .method("ToString", member(&StopWait::ToString))
                               .method("GetHashCode", member(&StopWait::GetHashCode))
                               .method("Equals", member(&StopWait::Equals)));
    return &table;
}

}  // namespace keelbase
