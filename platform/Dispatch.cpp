#include "platform/Dispatch.h"

#include <algorithm>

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

namespace {

// The hash of a name's case-folded form: names that QString::compare finds
// equal without regard to case fold alike, so they hash alike. Surrogates
// hash as one mark; the comparison that confirms a hit tells them apart.
uint32_t foldedHash(QStringView name)
{
    uint32_t h = 2166136261u;
    for (QChar c : name) {
        char32_t u = c.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z') u += 'a' - 'A';
        } else if (QChar::isSurrogate(u)) {
            u = 0xD800;
        } else {
            u = QChar::toCaseFolded(u);
        }
        h = (h ^ u) * 16777619u;
    }
    return h;
}

uint32_t idHash(uint32_t id) { return id ^ (id >> 16); }

}  // namespace

Member& MemberTable::entry(const QString& name, int32_t dispId)
{
    if (int32_t found = indexOf(name); found >= 0) return members_[found];
    Member m;
    m.name = name;
    if (dispId == DISPID_UNKNOWN) {
        while (find(nextId_)) ++nextId_;
        dispId = nextId_++;
    }
    m.dispId = dispId;
    members_.push_back(std::move(m));
    const int32_t added = static_cast<int32_t>(members_.size()) - 1;
    if (members_.size() * 2 <= byName_.size()) {
        place(added);
        return members_.back();
    }
    // Twice the slots, filled again in declaration order.
    const size_t capacity = std::max<size_t>(8, byName_.size() * 2);
    byName_.assign(capacity, {});
    byId_.assign(capacity, {});
    for (int32_t i = 0; i <= added; ++i) place(i);
    return members_.back();
}

void MemberTable::place(int32_t index)
{
    // The first free slot from the key's own. A later member with a key seen
    // before lies further along, so the first one is found first.
    auto put = [](std::vector<Slot>& into, uint32_t hash, Slot slot) {
        const size_t mask = into.size() - 1;
        size_t i = hash & mask;
        while (into[i].index >= 0) i = (i + 1) & mask;
        into[i] = slot;
    };
    const uint32_t nameKey = foldedHash(members_[index].name);
    put(byName_, nameKey, {nameKey, index});
    const uint32_t idKey = static_cast<uint32_t>(members_[index].dispId);
    put(byId_, idHash(idKey), {idKey, index});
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

int32_t MemberTable::indexOf(const QString& name) const
{
    if (byName_.empty()) return -1;
    const size_t mask = byName_.size() - 1;
    const uint32_t key = foldedHash(name);
    for (size_t i = key & mask; byName_[i].index >= 0; i = (i + 1) & mask) {
        if (byName_[i].key != key) continue;
        const int32_t index = byName_[i].index;
        const QString& candidate = members_[index].name;
        // Callers mostly spell a name as the table does; the exact match is cheaper.
        if (candidate == name || candidate.compare(name, Qt::CaseInsensitive) == 0) return index;
    }
    return -1;
}

const Member* MemberTable::find(const QString& name) const
{
    const int32_t index = indexOf(name);
    return index >= 0 ? &members_[index] : nullptr;
}

const Member* MemberTable::find(int32_t dispId) const
{
    if (byId_.empty()) return nullptr;
    const size_t mask = byId_.size() - 1;
    const uint32_t key = static_cast<uint32_t>(dispId);
    for (size_t i = idHash(key) & mask; byId_[i].index >= 0; i = (i + 1) & mask)
        if (byId_[i].key == key) return &members_[byId_[i].index];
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
