#pragma once
// The worker-thread host: runs one object of one of our library classes on
// a thread of its own and calls it by member name.
//
// WorkerHost::Create starts a new thread (named by the key) that creates the
// class from our own library file in the library folder; only the classes
// of the host's allow-list are made. The handler it gives belongs to the
// creating thread:
// - CallSynchronous blocks until the worker answers and raises the worker's
//   error as it was raised;
// - CallAsynchronous returns at once; MethodFinished(method, result, error
//   text, error source, error number) is then raised on the creating thread
//   when it processes its events (an empty error text means success).
// Calls run one at a time, in the order they were made. Values cross the
// threads as copies: an argument or a result holding an object is refused.
// A dropped handler lets the call under way finish and then ends the
// thread; nothing is reported after that.

#include "keelbase/core/Api.h"
#include "platform/Connectable.h"
#include "platform/Events.h"
#include "platform/OwnerThread.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace keelbase {

struct WorkerLink;
class WorkerHostThread;
class WorkerReceiver;

class KEELBASE_API WorkerHandler : public virtual pw::IConnectable {
public:
    // The failure of a call whose thread ended before it answered.
    static constexpr int32_t kWorkerGone = 2006;

    ~WorkerHandler() override;

    QString Key() const { return key_; }
    // True while the object exists and no call runs or waits.
    bool Ready() const;
    // True once the worker's thread has ended (the object is gone).
    bool Ended() const;

    pw::Variant CallSynchronous(const QString& method, pw::Args args = {});
    void CallAsynchronous(const QString& method, pw::Args args = {});

    // MethodFinished(MethodName, Result, ErrString, ErrSource, ErrNumber).
    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

    // Library-internal: a finished asynchronous call, on the creating thread.
    void raiseFinished(const QString& method, const pw::Variant& result, const QString& errText,
                       const QString& errSource, int32_t errNumber);

private:
    friend struct WorkerHost;
    WorkerHandler(QString key, std::shared_ptr<WorkerLink> link, WorkerHostThread* thread, WorkerReceiver* receiver);

    const QString key_;
    std::shared_ptr<WorkerLink> link_;
    WorkerHostThread* thread_;
    WorkerReceiver* receiver_;
    pw::EventSource events_;
    pw::OwnerThread owner_;
};

// The file name of the file-store library in the library folder, whose
// FTPClient the program and the page library's fetch run on workers.
inline constexpr const char16_t* kFileStoreLibraryFile = u"libfilecourier.so";

struct KEELBASE_API WorkerHost {
    // The only classes a worker is made of.
    static QStringList allowedClasses();
    // A handler whose worker has made the class; raises 429 naming the class
    // when it is not allowed or cannot be made from that file (a file that
    // is not one of our libraries in the library folder makes nothing).
    static pw::Ref<WorkerHandler> Create(const QString& key, const QString& libraryPath, const QString& className,
                                         int32_t flags = 0);
};

namespace workerValues {
// Whether a value may cross between threads: texts, numbers, Booleans,
// dates, Empty, and arrays of those; never an object or a record.
KEELBASE_API bool isPlainValue(const pw::Variant& value);
}  // namespace workerValues

}  // namespace keelbase
