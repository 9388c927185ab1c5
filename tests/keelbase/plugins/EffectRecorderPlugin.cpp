// A test provider of transition effects. Each call by name of an effect,
// "Dummy" or "GetPtr" is written to the process's log as its method and
// arguments ("Slide(7,8,9,5,0,10)", Booleans as true and false) and then
// held until the test releases it, so that a test decides when each call
// finishes. A held call that its thread is asked to end returns at once.
//
// The log is the class "Log": Count, Item(i), Release(n) lets the next n
// calls finish (also calls still to come), FailNext(number, text) makes the
// next released call raise, Interrupted counts the calls ended early, and
// Reset empties it.

#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

constexpr char kRecorderLibrary[] = "EffectRecorderPlugin";

struct RecorderLog {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList calls;
    int32_t released = 0;
    int32_t interrupted = 0;
    int32_t failNumber = 0;
    QString failText;

    static RecorderLog& instance()
    {
        static auto* log = new RecorderLog;  // a worker may still be inside at exit
        return *log;
    }
};

QString recordedText(const QString& method, const pw::Args& args)
{
    QStringList parts;
    for (const pw::Variant& a : args)
        parts << (a.type() == pw::vt::Boolean ? QString::fromLatin1(a.toBool() ? "true" : "false") : a.toString());
    return method + u'(' + parts.join(u',') + u')';
}

pw::Variant recordAndHold(const QString& method, pw::Args& args)
{
    RecorderLog& log = RecorderLog::instance();
    std::unique_lock lock(log.mutex);
    const int32_t index = int32_t(log.calls.size());
    log.calls << recordedText(method, args);
    log.changed.notify_all();
    const QDeadlineTimer patience(60000);  // a test that never releases fails, it does not hang
    while (log.released <= index) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            ++log.interrupted;
            return {};
        }
        if (patience.hasExpired())
            pw::raise(pw::err::kInvalidCall, QStringLiteral("EffectRecorder"), QStringLiteral("never released"));
        log.changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (log.failNumber != 0) {
        const int32_t number = std::exchange(log.failNumber, 0);
        pw::raise(number, QStringLiteral("EffectRecorder.") + method, std::exchange(log.failText, {}));
    }
    return {};
}

class EffectRecorder : public pw::Object {
public:
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table = *new pw::MemberTable([] {
            pw::MemberTable t;
            for (const char* name : {"Dummy", "GetPtr", "HideToCenter", "Stretching", "Slide", "BarsDraw", "BarsMove",
                                     "BarsWipe", "Wipe", "WipeIn", "WipeOut"}) {
                const QString method = QString::fromLatin1(name);
                t.method(method, [method](pw::Object&, pw::Args& args) { return recordAndHold(method, args); });
            }
            return t;
        }());
        return &table;
    }
};

class RecorderLogObject : public pw::Object {
public:
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table = *new pw::MemberTable([] {
            const auto locked = [](auto&& body) {
                RecorderLog& log = RecorderLog::instance();
                std::lock_guard lock(log.mutex);
                return body(log);
            };
            return pw::MemberTable()
                .get("Count",
                     [locked](pw::Object&, pw::Args&) {
                         return locked([](RecorderLog& l) { return pw::Variant(int32_t(l.calls.size())); });
                     })
                .method("Item",
                        [locked](pw::Object&, pw::Args& args) {
                            const int32_t i = args.empty() ? -1 : args[0].toLong();
                            return locked([i](RecorderLog& l) {
                                if (i < 0 || i >= l.calls.size()) pw::raise(pw::err::kSubscriptOutOfRange);
                                return pw::Variant(l.calls[i]);
                            });
                        })
                .method("Release",
                        [locked](pw::Object&, pw::Args& args) {
                            const int32_t n = args.empty() ? 1 : args[0].toLong();
                            return locked([n](RecorderLog& l) {
                                l.released += n;
                                l.changed.notify_all();
                                return pw::Variant();
                            });
                        })
                .method("FailNext",
                        [locked](pw::Object&, pw::Args& args) {
                            if (args.size() != 2) pw::raise(pw::err::kWrongArgumentCount);
                            const int32_t number = args[0].toLong();
                            const QString text = args[1].toString();
                            return locked([&](RecorderLog& l) {
                                l.failNumber = number;
                                l.failText = text;
                                return pw::Variant();
                            });
                        })
                .get("Interrupted",
                     [locked](pw::Object&, pw::Args&) {
                         return locked([](RecorderLog& l) { return pw::Variant(l.interrupted); });
                     })
                .method("Reset", [locked](pw::Object&, pw::Args&) {
                    return locked([](RecorderLog& l) {
                        l.calls.clear();
                        l.released = l.interrupted = l.failNumber = 0;
                        l.failText.clear();
                        return pw::Variant();
                    });
                });
        }());
        return &table;
    }
};

const pw::ClassRegistration recorder{kRecorderLibrary, "Effects",
                                     [] { return pw::Ref<pw::Object>(pw::makeRef<EffectRecorder>()); }};
const pw::ClassRegistration recorderLog{kRecorderLibrary, "Log",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<RecorderLogObject>()); }};

}  // namespace

PW_CLASS_ENTRY("EffectRecorderPlugin")
