/*
 * Sorts a value into one of a few kinds for the condition or sort family and builds clauses, texts
 * or query objects from it. QueryValueKind is the common test behind IsUsableValue, ClauseOf and
 * IsRefusedCondition, and ClauseTextOf goes through ClauseOf. The conversion side works on the
 * object kinds 0 to 3 instead: ConvertToQueryObject leans on IsQueryObjectOfKind and falls back to
 * nullOrErrorOfKind. The functions keep no state of their own between calls.
 */
#include "keelbase/data/query/modStaticFuncsForCdSt.h"

#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/Sort.h"

namespace keelbase::modStaticFuncsForCdSt {

namespace {
int32_t clauseTypeOfFamily(Family family)
{
    return family == Family::Condition ? pw::qoConditionClause : pw::qoSortClause;
}

// Null for a value that is no object as well as for an object variant holding Nothing, so callers
// need a single test.
pw::Ref<pw::Object> liveQueryObject(const pw::Variant& value) { return value.isObject() ? value.toObject() : nullptr; }

// The flag picks between fInitError and fInitNull. It has no effect on a sort list, so there the
// result does not tell a wrong value from a missing one.
pw::Ref<pw::Object> nullOrErrorOfKind(int32_t kind, bool error)
{
    switch (kind) {
        case kConditionKind: {
            auto condition = pw::makeRef<Condition>();
            error ? condition->fInitError() : condition->fInitNull();
            return condition;
        }
        case kConditionClauseKind: {
            auto list = pw::makeRef<ConditionClause>();
            error ? list->fInitError() : list->fInitNull();
            return list;
        }
        case kSortKind: {
            auto key = pw::makeRef<Sort>();
            error ? key->fInitError() : key->fInitNull();
            return key;
        }
        case kSortClauseKind: return pw::makeRef<SortClause>();
        default: return {};
    }
}
}  // namespace

// A text is kind 1 in either family whatever it holds, even when empty. An object of the other
// family gives 0, as a Sort does under Family::Condition. These numbers are not the object kinds:
// 3 is a single here but kSortClauseKind there.
int32_t QueryValueKind(const pw::Variant& vValue, Family family)
{
    if (vValue.isString()) return 1;
    pw::Ref<pw::Object> object = liveQueryObject(vValue);
    if (!object) return 0;
    if (family == Family::Condition) {
        if (pw::refCast<Condition>(object)) return 3;
        if (pw::refCast<ConditionClause>(object)) return 4;
    } else {
        if (pw::refCast<Sort>(object)) return 3;
        if (pw::refCast<SortClause>(object)) return 4;
    }
    return 0;
}

bool IsUsableValue(const pw::Variant& vValue, Family family)
{
    switch (QueryValueKind(vValue, family)) {
        case 1: return true;
        case 3:
        case 4: {
            pw::Ref<pw::IUsable> usable = pw::refCast<pw::IUsable>(vValue.toObject());
            pw::Variant none = pw::Variant::missing();
            // An object that does not offer IUsable counts as not usable.
            return usable && usable->Usable(none);
        }
        default: return false;
    }
}

pw::Ref<Clause> ClauseOf(const pw::Variant& vValue, int32_t lUseFor, Family family)
{
    const int32_t clauseType = clauseTypeOfFamily(family);
    auto clause = pw::makeRef<Clause>();
    switch (QueryValueKind(vValue, family)) {
        case 1: {
            const QString text = vValue.toString();
            clause->fInit(clauseType, lUseFor, text, text);
            return clause;
        }
        case 3:
        case 4: {
            pw::Ref<pw::Object> object = vValue.toObject();
            // The kind test has already matched a class of the asked family, so the casts can run
            // in one sequence. The object's own clause is returned and the one made above is
            // dropped.
            if (auto condition = pw::refCast<Condition>(object)) return condition->ToClause(lUseFor);
            if (auto list = pw::refCast<ConditionClause>(object)) return list->ToClause(lUseFor);
            if (auto key = pw::refCast<Sort>(object)) return key->ToClause(lUseFor);
            if (auto sorts = pw::refCast<SortClause>(object)) return sorts->ToClause(lUseFor);
            break;
        }
        default: break;
    }
    // A number, Nothing or an object of the other family ends here. The result is a clause in its
    // error state rather than null, because ClauseTextOf and IsRefusedCondition dereference it at
    // once.
    clause->fInitError(clauseType, lUseFor);
    return clause;
}

QString ClauseTextOf(const pw::Variant& vValue, int32_t lUseFor, Family family)
{
    return ClauseOf(vValue, lUseFor, family)->ToString();
}

bool IsRefusedCondition(const pw::Variant& vValue)
{
    // Only kinds 3 and 4 go on to the clause test; a text or a value outside the family is not
    // reported as refused.
    if (QueryValueKind(vValue, Family::Condition) < 3) return false;
    pw::Variant none = pw::Variant::missing();
    return ClauseOf(vValue, pw::qoUseForRs, Family::Condition)->IsError(none);
}

// The object has had no fInit call, unlike those of nullOrErrorOfKind. A kind outside 0 to 3 gives
// null.
pw::Ref<pw::Object> NewQueryObject(int32_t kind)
{
    switch (kind) {
        case kConditionKind: return pw::makeRef<Condition>();
        case kConditionClauseKind: return pw::makeRef<ConditionClause>();
        case kSortKind: return pw::makeRef<Sort>();
        case kSortClauseKind: return pw::makeRef<SortClause>();
        default: return {};
    }
}

bool IsQueryObjectOfKind(const pw::Variant& vValue, int32_t kind)
{
    pw::Ref<pw::Object> object = liveQueryObject(vValue);
    if (!object) return false;
    switch (kind) {
        case kConditionKind: return static_cast<bool>(pw::refCast<Condition>(object));
        case kConditionClauseKind: return static_cast<bool>(pw::refCast<ConditionClause>(object));
        case kSortKind: return static_cast<bool>(pw::refCast<Sort>(object));
        case kSortClauseKind: return static_cast<bool>(pw::refCast<SortClause>(object));
        default: return false;
    }
}

pw::Ref<pw::Object> ConvertToQueryObject(const pw::Variant& vValue, int32_t kind)
{
    // The range test has to come first: the text switch below sends what is left to its default
    // branch, so kind 7 would otherwise turn a text into a sort list.
    if (kind < kConditionKind || kind > kSortClauseKind) return {};
    if (vValue.isString()) {
        const QString text = vValue.toString();
        switch (kind) {
            case kConditionKind: {
                auto condition = pw::makeRef<Condition>();
                condition->fInitEx(text);
                return condition;
            }
            case kConditionClauseKind: {
                auto list = pw::makeRef<ConditionClause>();
                list->fInitEx(text);
                return list;
            }
            case kSortKind: {
                auto key = pw::makeRef<Sort>();
                key->fInitEx(text);
                return key;
            }
            default: {
                auto sorts = pw::makeRef<SortClause>();
                sorts->fInitEx(text);
                return sorts;
            }
        }
    }
    if (vValue.isObject()) {
        pw::Ref<pw::Object> object = vValue.toObject();
        // Nothing must be caught before the kind test, which would fail for it and lead to the
        // error instance.
        if (!object) return nullOrErrorOfKind(kind, false);
        // The same object goes back, not a copy, so later changes to it are seen by both holders.
        if (IsQueryObjectOfKind(vValue, kind)) return object;
        // Wrapping goes one way, from a single into a list of its own family. A list asked for as
        // a single drops through to the last line of this block.
        if (kind == kConditionClauseKind) {
            if (auto condition = pw::refCast<Condition>(object)) {
                auto list = pw::makeRef<ConditionClause>();
                pw::Variant item(object);
                list->Append(item, pw::qoAnd, pw::qoNoParentheses);
                return list;
            }
        }
        if (kind == kSortClauseKind) {
            if (pw::refCast<Sort>(object)) {
                auto sorts = pw::makeRef<SortClause>();
                pw::Variant item(object);
                sorts->Append(item);
                return sorts;
            }
        }
        return nullOrErrorOfKind(kind, true);
    }
    // Missing and Empty mean "no value"; a number or a Boolean gets here too but is a wrong value.
    if (vValue.isMissing() || vValue.isEmpty()) return nullOrErrorOfKind(kind, false);
    return nullOrErrorOfKind(kind, true);
}

}  // namespace keelbase::modStaticFuncsForCdSt
