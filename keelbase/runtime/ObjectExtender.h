#pragma once
// Event extenders: an ObjectExtender connects to the event source of an
// object it knows nothing else of and raises every incoming event again as
// EventRaised("", params) and EventRaisedEx(dispid, "", params), params
// holding copies of the event's arguments from index 1.

#include "keelbase/core/Api.h"
#include "platform/Connectable.h"

namespace keelbase {

class KEELBASE_API ObjectExtender : public virtual pw::IConnectable {
public:
    ObjectExtender();
    ~ObjectExtender() override;

    // params is the event's argument list in dispatch order (last first);
    // anything but an array raises 13.
    void FireEvent(int32_t dispid, const pw::Variant& params);
    void Detach();
    // Detaches first; False, and detached, for Nothing or an object that
    // raises no events.
    bool Attach(const pw::Ref<pw::Object>& Obj);

    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<pw::IConnectable> source_;
    int cookie_ = 0;
    pw::EventSource events_;
};

}  // namespace keelbase
