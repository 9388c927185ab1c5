/*
 * Implements two carriers that take a property, a setting and a view name to whoever computes a
 * value, and bring the answer back in Result. fInit fills the request, LetResult receives the
 * answer, and the field lists save and restore both. AggregateSeed settles on a default first, so
 * its Result holds a value before anyone sets one; ListValueSeed starts without a result and
 * counts as null while it has no property. Both share seedPropField, which stores the property by
 * its ProgID instead of the object itself.
 */
#include "keelbase/data/query/QuerySeeds.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/data/metadata/qoPropStatic.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration aggregateSeedClassRegistration{
    "Keelbase", "AggregateSeed", [] { return pw::Ref<pw::Object>(pw::makeRef<AggregateSeed>()); }};
const pw::ClassRegistration listValueSeedClassRegistration{
    "Keelbase", "ListValueSeed", [] { return pw::Ref<pw::Object>(pw::makeRef<ListValueSeed>()); }};

// The property stored by its ProgID. Reading looks it up with errors
// ignored: a ProgID that does not resolve leaves the item without one.
template <class R>
Field<R> seedPropField()
{
    // The write condition leaves the field out when there is no property, so the raise in the
    // getter is met only by a caller that reads the value without asking that condition first.
    // There is no read condition.
    return Field<R>{u"PropProgID"_qs,
                    [](const R& r) {
                        if (!r.Prop) pw::raise(pw::err::kObjectNotSet);
                        return pw::Variant(r.Prop->ProgID());
                    },
                    [](R& r, const pw::Variant& v) {
                        // A failed lookup must not abort reading the rest of the record. The
                        // outcome differs by class: a ListValueSeed without a property reports
                        // IsNull, while an AggregateSeed still answers from its stored marks.
                        try {
                            r.Prop = staticInstance<qoPropStatic>()->GetProp(v.toString());
                        } catch (const pw::Error&) {
                            r.Prop = nullptr;
                        }
                    },
                    [](const R& r) { return static_cast<bool>(r.Prop); },
                    {}};
}

// The last resort when neither the caller nor the property supplies a default. The Variant's type
// matters as well as its value: type 1 gives a 16-bit zero, types 0 and 4 a string, and an
// unlisted type a default-constructed Variant.
pw::Variant defaultOfDataType(int32_t dataType)
{
    switch (dataType) {
        case 3: return pw::Variant(false);
        case 2: return pw::Variant(pw::Date{0.0});
        case 4:
        case 0: return pw::Variant(QString());
        case 1: return pw::Variant(int16_t(0));
        default: return {};
    }
}
}  // namespace

// ---------------------------------------------------------------- AggregateSeed

const std::vector<Field<AggregateSeedRecord>>& AggregateSeed::fields()
{
    using R = AggregateSeedRecord;
    static const std::vector<Field<R>> list{seedPropField<R>(),
                                            field(u"Setting"_qs, &R::Setting),
                                            field(u"ViewName"_qs, &R::ViewName),
                                            field(u"Result"_qs, &R::Result),
                                            field(u"DefaultValue"_qs, &R::DefaultValue),
                                            field(u"IsNull"_qs, &R::IsNull),
                                            field(u"IsError"_qs, &R::IsError)};
    return list;
}

// Missing and Empty take different paths. A missing default asks the property first and falls back
// to the data type only if that yields nothing; an Empty one goes straight to the data type. For a
// property of data type 1 without a default of its own, both end at 0. A passed 5 is kept as it
// is, and oProp may then be null.
bool AggregateSeed::fInit(const pw::Ref<qoProp>& oProp, int32_t lSetting, const pw::Variant& vDefaultValue,
                          const QString& sViewName)
{
    pw::Variant value = vDefaultValue;
    if (value.isMissing() || value.isEmpty()) {
        // Raised before any field is assigned, so a failed call leaves the record as it was.
        if (!oProp) pw::raise(pw::err::kObjectNotSet);
        if (value.isMissing()) value = oProp->DefaultValue();
        if (value.isMissing() || value.isEmpty()) value = defaultOfDataType(oProp->DataType());
    }
    record_.Prop = oProp;
    record_.Setting = lSetting;
    record_.ViewName = sViewName;
    record_.DefaultValue = value;
    // Result starts out equal to the default, so a seed nobody fills in still answers with it. A
    // later LetResult changes Result only and DefaultValue stays available.
    record_.Result = value;
    return true;
}

bool AggregateSeed::fInitNull()
{
    record_.IsNull = true;
    return true;
}

// Sets both marks, so a caller that asks only IsNull also passes over a seed in error.
bool AggregateSeed::fInitError()
{
    record_.IsNull = record_.IsError = true;
    return true;
}

const pw::MemberTable* AggregateSeed::memberTable() const
{
    using pw::bind::member;
    using T = AggregateSeed;
    // Result is the one member with a let as well as a get; the request itself is read-only
    // through this table.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Prop", member(&T::Prop))
                                            .get("Setting", member(&T::Setting))
                                            .get("ViewName", member(&T::ViewName))
                                            .get("Result", member(&T::Result))
                                            .let("Result", member(&T::LetResult))
                                            .get("DefaultValue", member(&T::DefaultValue))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// ---------------------------------------------------------------- ListValueSeed

const std::vector<Field<ListValueSeedRecord>>& ListValueSeed::fields()
{
    using R = ListValueSeedRecord;
    // Result is stored along with the request, so a filled list survives saving. There is no
    // default value to keep here.
    static const std::vector<Field<R>> list{seedPropField<R>(),
                                            field(u"Setting"_qs, &R::Setting),
                                            field(u"ViewName"_qs, &R::ViewName),
                                            field(u"Result"_qs, &R::Result),
                                            field(u"IsNull"_qs, &R::IsNull),
                                            field(u"IsError"_qs, &R::IsError)};
    return list;
}

// Asks IsNull() instead of the stored mark, so a missing property also makes the seed unusable,
// for example after a read whose ProgID did not resolve.
bool ListValueSeed::Usable(pw::Variant& oErrInfos)
{
    handOutEmptyErrInfos(oErrInfos);
    return !IsNull() && !record_.IsError;
}

// Reports the mark alone: a seed without a property is null and unusable, but not in error.
bool ListValueSeed::IsError(pw::Variant& oErrInfos)
{
    handOutEmptyErrInfos(oErrInfos);
    return record_.IsError;
}

// Accepts a null property without raising, unlike AggregateSeed::fInit; the seed then reports
// IsNull. Result and the two marks are left untouched.
bool ListValueSeed::fInit(const pw::Ref<qoProp>& oProp, int32_t lSetting, const QString& sViewName)
{
    record_.Prop = oProp;
    record_.Setting = lSetting;
    record_.ViewName = sViewName;
    return true;
}

bool ListValueSeed::fInitNull()
{
    record_.IsNull = true;
    return true;
}

bool ListValueSeed::fInitError()
{
    record_.IsNull = record_.IsError = true;
    return true;
}

const pw::MemberTable* ListValueSeed::memberTable() const
{
    using pw::bind::member;
    using T = ListValueSeed;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Prop", member(&T::Prop))
                                            .get("Setting", member(&T::Setting))
                                            .get("ViewName", member(&T::ViewName))
                                            .get("Result", member(&T::Result))
                                            .let("Result", member(&T::LetResult))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

}  // namespace keelbase
