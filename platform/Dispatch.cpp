#include "platform/Dispatch.h"

namespace pw {

const MemberCall* Member::callFor(int kind) const
{
    const MemberCall* call = nullptr;
    switch (kind) {
    case kMethod: call = &method; break;
    case kPropertyGet: call = &get; break;
    case kPropertyLet: call = &let; break;
    case kPropertySet: call = &set; break;
    default: return nullptr;
    }
    if (*call) return call;
    // Automation lets a caller reach a method as a property get and back.
    if (kind == kMethod && get) return &get;
    if (kind == kPropertyGet && method) return &method;
    return nullptr;
}

Member& MemberTable::entry(const QString& name, int32_t dispId)
{
    for (Member& m : members_)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0) return m;
    Member m;
    m.name = name;
    if (dispId == DISPID_UNKNOWN) {
        while (find(nextId_)) ++nextId_;
        dispId = nextId_++;
    }
    m.dispId = dispId;
    members_.push_back(std::move(m));
    return members_.back();
}

MemberTable& MemberTable::method(const QString& name, MemberCall call, int32_t dispId)
{
    Member& m = entry(name, dispId);
    bool replaces = static_cast<bool>(m.method);
    m.method = std::move(call);
    if (!replaces) {
        row_.push_back({m.name, m.method});
        return *this;
    }
    for (OrdinalMethod& r : row_)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) r.call = m.method;
    return *this;
}

MemberTable& MemberTable::ordinalOnly(const QString& name, MemberCall call)
{
    row_.push_back({name, std::move(call)});
    return *this;
}

const OrdinalMethod* MemberTable::byOrdinal(int32_t ordinal) const
{
    if (ordinal < 1 || ordinal > ordinalCount()) return nullptr;
    return &row_[row_.size() - size_t(ordinal)];
}
MemberTable& MemberTable::get(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).get = std::move(call);
    return *this;
}
MemberTable& MemberTable::let(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).let = std::move(call);
    return *this;
}
MemberTable& MemberTable::set(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).set = std::move(call);
    return *this;
}

const Member* MemberTable::find(const QString& name) const
{
    for (const Member& m : members_)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

const Member* MemberTable::find(int32_t dispId) const
{
    for (const Member& m : members_)
        if (m.dispId == dispId) return &m;
    return nullptr;
}

int32_t MemberTable::idOfName(const QString& name) const
{
    const Member* m = find(name);
    return m ? m->dispId : DISPID_UNKNOWN;
}

namespace {
Variant call(Object& target, const Member* member, int kind, Args& args)
{
    const MemberCall* fn = member ? member->callFor(kind) : nullptr;
    if (!fn) raise(err::kMemberNotFound);
    return (*fn)(target, args);
}
}  // namespace

Variant invoke(Object& target, const QString& name, int kind, Args& args)
{
    const MemberTable* table = target.memberTable();
    return call(target, table ? table->find(name) : nullptr, kind, args);
}

Variant invoke(Object& target, int32_t dispId, int kind, Args& args)
{
    const MemberTable* table = target.memberTable();
    return call(target, table ? table->find(dispId) : nullptr, kind, args);
}

Variant invoke(const Ref<Object>& target, const QString& name, int kind, Args args)
{
    if (!target) raise(err::kObjectNotSet);
    return invoke(*target, name, kind, args);
}

Variant defaultValue(const Ref<Object>& target)
{
    if (!target) raise(err::kObjectNotSet);
    Args none;
    return invoke(*target, DISPID_VALUE, kPropertyGet, none);
}

}  // namespace pw
