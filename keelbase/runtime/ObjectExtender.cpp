#include "keelbase/runtime/ObjectExtender.h"

#include "keelbase/runtime/Reported.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration extenderClass{"Keelbase", "ObjectExtender",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<ObjectExtender>()); }};

const pw::MemberTable& eventTable()
{
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable().method("EventRaised", {}).method("EventRaisedEx", {}));
    return table;
}
}  // namespace

ObjectExtender::ObjectExtender() : events_(&eventTable()) {}

ObjectExtender::~ObjectExtender() { Detach(); }

void ObjectExtender::FireEvent(int32_t dispid, const pw::Variant& params)
{
    if (!params.isArray()) pw::raise(pw::err::kTypeMismatch);
    pw::Args copies;
    if (params.array().isSized() && params.array().dims() == 1)
        for (int32_t i = params.array().ubound(); i >= params.array().lbound(); --i)
            copies.push_back(params.array().get(i));
    // Indexes 1 to n, the first argument at 1; none gives an empty array.
    pw::Array list = pw::Array::sized(pw::vt::Variant, copies.empty() ? 0 : 1, int32_t(copies.size()));
    for (size_t i = 0; i < copies.size(); ++i) list.set(int32_t(i) + 1, copies[i]);
    const pw::Ref<ObjectExtender> self(this);  // a handler may release the last reference
    events_.raise(QStringLiteral("EventRaised"), pw::Args{pw::Variant(QString()), pw::Variant(list)});
    events_.raise(QStringLiteral("EventRaisedEx"),
                  pw::Args{pw::Variant(dispid), pw::Variant(QString()), pw::Variant(list)});
}

void ObjectExtender::Detach()
{
    if (!source_) return;
    source_->eventSource().disconnect(cookie_);
    source_.reset();
    cookie_ = 0;
}

bool ObjectExtender::Attach(const pw::Ref<pw::Object>& Obj)
{
    Detach();
    pw::Ref<pw::IConnectable> source = pw::refCast<pw::IConnectable>(Obj);
    if (!source) return false;
    // The sink holds its extender weakly; the extender detaches as it ends.
    pw::WeakRef<ObjectExtender> owner(this);
    cookie_ = source->eventSource().connect([owner](const QString&, int32_t dispId, pw::Args& args) {
        pw::Ref<ObjectExtender> extender = owner.lock();
        if (!extender) return;
        // A handler's error stops here: the source goes on to its other sinks.
        runReported(QStringLiteral("Keelbase.ObjectExtender"), [&] {
            extender->FireEvent(dispId, pw::Variant(pw::Array::fromList(pw::Args(args.rbegin(), args.rend()))));
        });
    });
    source_ = std::move(source);
    return true;
}

const pw::MemberTable* ObjectExtender::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("FireEvent", member(&ObjectExtender::FireEvent))
                               .method("Detach", member(&ObjectExtender::Detach))
                               .method("Attach", member(&ObjectExtender::Attach)));
    return &table;
}

}  // namespace keelbase
