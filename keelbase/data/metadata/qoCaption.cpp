/*
 * Keeps a caption's texts in a list indexed by language slot and exposes them to C++ callers, to
 * the property bag and to late-bound callers. Reads and writes of one text both pass through
 * slotOf, which picks and checks the slot. A flag beside the list records whether texts were ever
 * given; fInit or reading a bag sets it, and until then access by slot raises.
 */
#include "keelbase/data/metadata/qoCaption.h"

#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/LanguageStatic.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration qoCaptionClass{"Keelbase", "qoCaption",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<qoCaption>()); }};
}  // namespace

// Beside the one class here whose answers differ.
void handOutEmptyErrInfos(pw::Variant& oErrInfos)
{
    // A new list replaces whatever the caller's variant held; the old list object is not emptied,
    // so other holders still see its entries.
    if (!oErrInfos.isMissing()) oErrInfos = pw::Variant(pw::makeRef<ErrInfos>());
}

const std::vector<Field<qoCaptionRecord>>& qoCaption::fields()
{
    using R = qoCaptionRecord;
    static const std::vector<Field<R>> list{{u"Items"_qs,
                                             [](const R& r) {
                                                 std::vector<pw::Variant> texts(r.Items.begin(), r.Items.end());
                                                 return toVariantArray(texts, pw::vt::String);
                                             },
                                             [](R& r, const pw::Variant& v) {
                                                 QStringList texts;
                                                 for (const pw::Variant& e : fromVariantArray(v)) texts << e.toString();
                                                 r.Items = texts;
                                                 // Set even for an empty array, so such a caption is
                                                 // not null yet has no valid slot. The array's length
                                                 // is taken as it comes, which is why slotOf checks
                                                 // against the real size and not against five.
                                                 r.hasItems = true;
                                             },
                                             [](const R& r) { return r.hasItems; },
                                             {}}};
    return list;
}

// The thread's language is substituted before the range check, so it is checked too. With five
// texts, a missing argument under language 2 gives slot 2, while 5 or -2 raises.
int32_t qoCaption::slotOf(const pw::Variant& lLang) const
{
    int32_t lang = lLang.isMissing() ? -1 : lLang.toLong();
    if (lang == -1) lang = staticInstance<LanguageStatic>()->Language();
    if (!record_.hasItems || lang < 0 || lang >= record_.Items.size()) pw::raise(pw::err::kSubscriptOutOfRange);
    return lang;
}

QString qoCaption::Value(const pw::Variant& lLang) { return record_.Items[slotOf(lLang)]; }

// Replaces the text of an existing slot and never adds one, so a caption without texts cannot be
// filled this way.
void qoCaption::LetValue(const pw::Variant& lLang, const QString& text) { record_.Items[slotOf(lLang)] = text; }

bool qoCaption::Usable(pw::Variant& oErrInfos)
{
    handOutEmptyErrInfos(oErrInfos);
    return record_.hasItems;
}

bool qoCaption::IsError(pw::Variant& oErrInfos)
{
    handOutEmptyErrInfos(oErrInfos);
    return false;
}

// Argument order fixes the slot numbers. Five empty strings still count as texts: the caption is
// then not null, and Value returns an empty string instead of raising.
void qoCaption::fInit(const QString& sSimplified, const QString& sTraditional, const QString& sEnglish,
                      const QString& sJapanese, const QString& sKorean)
{
    record_.Items = QStringList{sSimplified, sTraditional, sEnglish, sJapanese, sKorean};
    record_.hasItems = true;
}

const pw::MemberTable* qoCaption::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(
        withProtocol(pw::MemberTable()
                         .get("Value", member(&qoCaption::Value), pw::DISPID_VALUE)
                         .let("Value", pw::MemberCall([](pw::Object& self, pw::Args& args) -> pw::Variant {
                                  // Value([lLang]) = text: the text comes last.
                                  if (args.empty() || args.size() > 2) pw::raise(pw::err::kWrongArgumentCount);
                                  // Value(2) = "Name" arrives as two arguments, slot then text;
                                  // Value = "Name" arrives as one, and the missing slot makes
                                  // slotOf use the thread's language.
                                  pw::Variant lang = args.size() == 2 ? args[0] : pw::Variant::missing();
                                  dynamic_cast<qoCaption&>(self).LetValue(lang, args.back().toString());
                                  return {};
                              }),
                              pw::DISPID_VALUE)
                         .method("Usable", member(&qoCaption::Usable))
                         .get("IsNull", member(&qoCaption::IsNull))
                         .method("IsError", member(&qoCaption::IsError))));
    return &table;
}

}  // namespace keelbase
