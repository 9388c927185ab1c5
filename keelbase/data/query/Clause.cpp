/*
 * Holds the two texts of a written condition or sort and gives one of them on request. A maker
 * such as Condition::ToClause fills a new object through one of the init calls, with texts, a null
 * mark or an error mark. ToString then chooses by DefaultUseFor alone; it does not look at the
 * marks.
 */
#include "keelbase/data/query/Clause.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration clauseClassRegistration{"Keelbase", "Clause",
                                                    [] { return pw::Ref<pw::Object>(pw::makeRef<Clause>()); }};
}  // namespace

const std::vector<Field<ClauseRecord>>& Clause::fields()
{
    using R = ClauseRecord;
    // Both marks are stored with the texts, so a refused clause is still marked as refused after
    // it is read back.
    static const std::vector<Field<R>> list{
        field(u"ClauseType"_qs, &R::ClauseType), field(u"DefaultUseFor"_qs, &R::DefaultUseFor),
        field(u"UseForRs"_qs, &R::UseForRs),     field(u"UseForDB"_qs, &R::UseForDB),
        field(u"IsNull"_qs, &R::IsNull),         field(u"IsError"_qs, &R::IsError)};
    return list;
}

QString Clause::ToString() { return record_.DefaultUseFor == pw::qoUseForRs ? record_.UseForRs : record_.UseForDB; }

// Leaves IsNull and IsError as they are, so it expects a new object: it does not turn a marked
// clause back into a plain one.
bool Clause::fInit(int32_t lClauseType, int32_t lDefaultUseFor, const QString& sUseForRs, const QString& sUseForDB)
{
    record_.ClauseType = lClauseType;
    record_.DefaultUseFor = lDefaultUseFor;
    record_.UseForRs = sUseForRs;
    record_.UseForDB = sUseForDB;
    return true;
}

bool Clause::fInitNull(int32_t lClauseType, int32_t lDefaultUseFor)
{
    record_.ClauseType = lClauseType;
    record_.DefaultUseFor = lDefaultUseFor;
    record_.IsNull = true;
    return true;
}

bool Clause::fInitError(int32_t lClauseType, int32_t lDefaultUseFor)
{
    // An error clause carries both marks and, on a new object, two empty texts. A caller has to
    // test for the error before using ToString, or a refusal reads like a clause without any
    // restriction.
    fInitNull(lClauseType, lDefaultUseFor);
    record_.IsError = true;
    return true;
}

const pw::MemberTable* Clause::memberTable() const
{
    using pw::bind::member;
    using T = Clause;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("ClauseType", member(&T::ClauseType))
                                            .let("ClauseType", member(&T::LetClauseType))
                                            .get("UseForDB", member(&T::UseForDB))
                                            .let("UseForDB", member(&T::LetUseForDB))
                                            .get("UseForRs", member(&T::UseForRs))
                                            .let("UseForRs", member(&T::LetUseForRs))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

}  // namespace keelbase
