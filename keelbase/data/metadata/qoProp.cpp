/*
 * Implements the descriptor of one property: how its record is read from and written to a bag, and
 * how its identifier and ProgID are worked out. Both are computed on each call from the Index, the
 * ProgID also from the parent list and that list's class, so they follow later changes. Reading
 * runs in two steps: the base class fills the fields, then afterRead settles the caption, using a
 * flag that the caption's setter leaves in the record.
 */
#include "keelbase/data/metadata/qoProp.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/data/metadata/qoProps.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration qoPropClass{"Keelbase", "qoProp",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<qoProp>()); }};

// Makes a new caption on each call, because captions are mutable and held by reference; a shared
// one would let a change to one descriptor show up in another. Its five slots exist, so its texts
// can be set one by one.
pw::Ref<qoCaption> fiveEmptyCaptions()
{
    auto caption = pw::makeRef<qoCaption>();
    caption->fInit({}, {}, {}, {}, {});
    return caption;
}
}  // namespace

// The reference is set but the caption itself is in its null state, unlike the five empty texts
// that afterRead supplies.
qoProp::qoProp() { record_.Caption = pw::makeRef<qoCaption>(); }

const std::vector<Field<qoPropRecord>>& qoProp::fields()
{
    using R = qoPropRecord;
    // Made once: every read and write walks this list.
    static const std::vector<Field<R>> list = [] {
        // Starts from the standard field for Caption and replaces just its setter, so the rest of
        // the field's behaviour stays as for the others.
        Field<R> caption = field(u"Caption"_qs, &R::Caption);
        // Anything but a caption leaves the descriptor without one.
        caption.set = [](R& r, const pw::Variant& v) {
            // Raised before the value is looked at, so a stored value that is not a caption still
            // counts as read and afterRead leaves the reference null instead of supplying empty
            // texts.
            r.captionRead = true;
            r.Caption = v.isObject() ? pw::refCast<qoCaption>(v.toObject()) : nullptr;
        };
        return std::vector<Field<R>>{field(u"Index"_qs, &R::Index),
                                     field(u"Name"_qs, &R::Name),
                                     field(u"DataSource"_qs, &R::DataSource),
                                     caption,
                                     field(u"DataSourceType"_qs, &R::DataSourceType),
                                     field(u"NeedEncrypt"_qs, &R::NeedEncrypt),
                                     field(u"DataType"_qs, &R::DataType),
                                     field(u"CallType"_qs, &R::CallType),
                                     field(u"IsCombFlags"_qs, &R::IsCombFlags),
                                     field(u"DefaultValue"_qs, &R::DefaultValue)};
    }();
    return list;
}

// Index 0 gives 1, 3 gives 8 and 30 gives 1073741824, the largest power of two an int32_t holds.
// The check must come before the shift, since 2^31 no longer fits.
int32_t qoProp::ID() const
{
    if (record_.Index >= 31) pw::raise(pw::err::kOverflow);
    // A negative index (a read bag) gives a fraction, which rounds to 0.
    return record_.Index < 0 ? 0 : int32_t(1) << record_.Index;
}

// Parent() locks the weak reference, so the list stays alive while its class is asked for its
// text. If that text is "Lib.Cls" and Index is 2, the result is "Lib.Cls.2".
QString qoProp::ProgID() const
{
    pw::Ref<qoProps> list = Parent();
    if (!list) return {};
    // Calling out holds what it walks: the list and its class.
    pw::Ref<pw::IClass> cls = list->Parent();
    if (!cls) return {};
    // Turns a platform error from the class into an empty string; exceptions of other types still
    // reach the caller.
    try {
        return cls->ToString() + u'.' + QString::number(record_.Index);
    } catch (const pw::Error&) {
        return {};
    }
}

// Both overloads are overridden so that afterRead follows the base class's reading whichever one
// the caller uses.
void qoProp::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

void qoProp::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

// Without a caption in the bag, whatever caption the descriptor had before reading is replaced,
// not kept. Clearing the flag makes the next read start afresh; left set, it would let an old
// caption survive a bag that has none.
void qoProp::afterRead()
{
    if (!record_.captionRead) record_.Caption = fiveEmptyCaptions();
    record_.captionRead = false;
}

// Leaves Index, parent and DataSourceType as they are. The caption is stored by reference, so the
// caller and the descriptor share one object.
void qoProp::fInit(const QString& sName, const QString& sDataSource, const pw::Ref<qoCaption>& oCaption,
                   bool blNeedEncrypt, int32_t lDataType, int32_t lCallType, bool blIsCombFlags,
                   const pw::Variant& vDefaultValue)
{
    record_.Name = sName;
    record_.DataSource = sDataSource;
    record_.Caption = oCaption;
    record_.NeedEncrypt = blNeedEncrypt;
    record_.DataType = lDataType;
    record_.CallType = lCallType;
    record_.IsCombFlags = blIsCombFlags;
    // A missing argument keeps the current default value, so the missing marker does not end up
    // stored as if it were a value.
    if (!vDefaultValue.isMissing()) record_.DefaultValue = vDefaultValue;
}

const pw::MemberTable* qoProp::memberTable() const
{
    using pw::bind::member;
    using P = qoProp;
    // Index, ID and ProgID have getters only, so late-bound callers cannot assign them. Parent and
    // Caption accept both plain and object assignment. The last three entries name P explicitly
    // because those members are inherited from AlwaysUsable, and their pointers would otherwise
    // carry that class's type.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Index", member(&P::Index))
                                            .get("ID", member(&P::ID))
                                            .get("Name", member(&P::Name))
                                            .let("Name", member(&P::LetName))
                                            .get("Parent", member(&P::Parent))
                                            .let("Parent", member(&P::LetParent))
                                            .set("Parent", member(&P::SetParent))
                                            .get("DataSource", member(&P::DataSource))
                                            .let("DataSource", member(&P::LetDataSource))
                                            .get("Caption", member(&P::Caption))
                                            .let("Caption", member(&P::LetCaption))
                                            .set("Caption", member(&P::SetCaption))
                                            .get("DataSourceType", member(&P::DataSourceType))
                                            .let("DataSourceType", member(&P::LetDataSourceType))
                                            .get("NeedEncrypt", member(&P::NeedEncrypt))
                                            .let("NeedEncrypt", member(&P::LetNeedEncrypt))
                                            .get("DataType", member(&P::DataType))
                                            .let("DataType", member(&P::LetDataType))
                                            .get("CallType", member(&P::CallType))
                                            .let("CallType", member(&P::LetCallType))
                                            .get("IsCombFlags", member(&P::IsCombFlags))
                                            .let("IsCombFlags", member(&P::LetIsCombFlags))
                                            .get("DefaultValue", member(&P::DefaultValue))
                                            .let("DefaultValue", member(&P::LetDefaultValue))
                                            .get("ProgID", member(&P::ProgID))
                                            .method("Usable", member<P>(&P::Usable))
                                            .get("IsNull", member<P>(&P::IsNull))
                                            .method("IsError", member<P>(&P::IsError))));
    return &table;
}

}  // namespace keelbase
