// A test plug-in for the worker host: a class of the host's allowed name,
// whose members tell where they run, echo, fail and hold, and one class the
// host does not make.

#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QThread>

#include <thread>

namespace {

class WorkerProbe : public pw::Object {
public:
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table =
            pw::MemberTable()
                .method("Echo", [](pw::Object&, pw::Args& args) { return args.empty() ? pw::Variant() : args[0]; })
                .get("ThreadName",
                     [](pw::Object&, pw::Args&) { return pw::Variant(QThread::currentThread()->objectName()); })
                .method("Fail",
                        [](pw::Object&, pw::Args& args) -> pw::Variant {
                            pw::raise(args.at(0).toLong(), QStringLiteral("WorkerProbe.FTPClient"),
                                      args.at(1).toString());
                        })
                .method("Hold",
                        [](pw::Object&, pw::Args& args) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(args.at(0).toLong()));
                            return pw::Variant(true);
                        })
                .method("Self", [](pw::Object& self, pw::Args&) { return pw::Variant(pw::Ref<pw::Object>(&self)); });
        return &table;
    }
};

const pw::ClassRegistration allowed{"WorkerProbe", "FTPClient",
                                    [] { return pw::Ref<pw::Object>(pw::makeRef<WorkerProbe>()); }};
const pw::ClassRegistration other{"WorkerProbe", "Other",
                                  [] { return pw::Ref<pw::Object>(pw::makeRef<WorkerProbe>()); }};

}  // namespace

PW_CLASS_ENTRY("WorkerProbe")
