// A test plug-in for the class loader. Loading it counts once in the
// environment variable PW_PROBE_PLUGIN_LOADS, so a test can tell whether (and
// how often) its code ran. "Probe" is registered twice; the first must win.

#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <cstdlib>
#include <string>

namespace {

class ProbeObject : public pw::Object {
public:
    explicit ProbeObject(int which) : which_(which) {}
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().get("Which", [](pw::Object& self, pw::Args&) {
            return pw::Variant(int32_t(static_cast<ProbeObject&>(self).which_));
        });
        return &table;
    }

private:
    int which_;
};

const bool counted = [] {
    const char* before = std::getenv("PW_PROBE_PLUGIN_LOADS");
    ::setenv("PW_PROBE_PLUGIN_LOADS", std::to_string((before ? std::atoi(before) : 0) + 1).c_str(), 1);
    return true;
}();

const pw::ClassRegistration probe{"ProbePlugin", "Probe",
                                  [] { return pw::Ref<pw::Object>(pw::makeRef<ProbeObject>(1)); }};
const pw::ClassRegistration second{"ProbePlugin", "Second",
                                   [] { return pw::Ref<pw::Object>(pw::makeRef<ProbeObject>(2)); }};
const pw::ClassRegistration again{"ProbePlugin", "PROBE",
                                  [] { return pw::Ref<pw::Object>(pw::makeRef<ProbeObject>(3)); }};

}  // namespace

PW_CLASS_ENTRY("ProbePlugin")
