/*
 * Implements the library's root object, through which callers make, cast and test the library's
 * objects and reach its static helpers, either directly from C++ or by name through the member
 * table at the end. The New methods create an object, replace omitted optional arguments with
 * defaults and pass the result to an init call. The C methods cast a variant to a class through
 * one shared helper, and the Is methods ask the matching C method. The remaining getters return
 * static instances. Convert ties the groups together, since it finds a C method by building its
 * name and calling it through dispatch.
 */
#include "keelbase/core/Lib.h"

#include "interfaces/Persistence.h"

#include "keelbase/client/HTTPDownloader.h"
#include "keelbase/client/WebServiceClient.h"
#include "keelbase/client/XMLHTTP.h"
#include "keelbase/core/ArrFuncs.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/FlagsOperatorStatic.h"
#include "keelbase/core/HTTPContext.h"
#include "keelbase/core/LanguageStatic.h"
#include "keelbase/core/LibStartup.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/UpperLayers.h"
#include "keelbase/core/UsableStatic.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/core/VersionStatic.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/data/binding/ListWrappers.h"
#include "keelbase/data/binding/qoForm.h"
#include "keelbase/data/database/DataBaseStatic.h"
#include "keelbase/data/database/Statements.h"
#include "keelbase/data/database/pDataBaseLocal.h"
#include "keelbase/runtime/Util.h"
#include "keelbase/data/metadata/qoPropStatic.h"
#include "keelbase/data/metadata/qoProps.h"
#include "keelbase/data/query/ADOShape.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/QuerySeeds.h"
#include "keelbase/data/query/QueryStatics.h"
#include "keelbase/data/results/DataStatics.h"
#include "keelbase/data/results/Datas.h"
#include "keelbase/data/results/GetterSeed.h"
#include "keelbase/data/metadata/qoTable.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "keelbase/http/HTTPRequest.h"
#include "keelbase/http/HTTPResponse.h"
#include "keelbase/http/Uri.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/runtime/AsyncInvoke.h"
#include "keelbase/runtime/ClassLoader.h"
#include "keelbase/runtime/Delegator.h"
#include "keelbase/runtime/ErrInfoStatic.h"
#include "keelbase/runtime/HookedObject.h"
#include "keelbase/runtime/pInvoke.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/serial/XmlSerializerStatic.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

// The library's class entry (its classes register as it loads).
PW_CLASS_ENTRY("Keelbase")

namespace {
// Shared cast behind the C methods. A variant that holds no object gives a null ref without any
// conversion being tried, and an object of another type is expected to come back from refCast as
// null too, because the Is methods read null as "not of this class". Several New methods also use
// it for optional object arguments, so there a wrong type has the same effect as an omitted
// argument.
template <class T>
pw::Ref<T> liveObjectOf(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<T>(o.toObject()) : nullptr;
}

// The constant exists for its initializer, which runs during static initialization and stores a
// factory for this class in the upperLayers() table. Code that knows only that table can then
// create a Lib without including this class. Code that runs earlier in static initialization
// cannot count on the slot being filled.
const bool kInternalLibRegistered = [] {
    upperLayers().newInternalLib = []() -> pw::Ref<pw::ILib> { return pw::makeRef<Lib>(); };
    return true;
}();
}  // namespace

// The path belongs to the calling thread: it is read from that thread's ThreadState, so two
// threads may see different values.
QString Lib::MainPath() { return ThreadState::current().mainPath; }

void Lib::LetMainPath(const QString& value) { setMainPath(value); }

pw::Ref<pw::ILibs> Lib::Libs() { return threadLibs(); }

int32_t Lib::BytInStr(int32_t lStart, const pw::Variant& bData, const QString& sFindWhat,
                      const pw::Variant& lCompareMethod)
{
    // An omitted compare method becomes 0 here, so the byte search gets a plain number and never
    // has to deal with a missing variant.
    int32_t compareMethod = lCompareMethod.isMissing() ? 0 : lCompareMethod.toLong();
    return modByteOptFuncs::BytInStr(lStart, bData, sFindWhat, compareMethod);
}

void Lib::Abount() { showLibraryAboutBox(); }

// NewInstance uses this text twice: to check the library part of a qualified class name and as the
// library name in the registry lookup. It therefore has to agree with the name the classes are
// registered under, or creation by name finds nothing.
QString Lib::Name() { return QString::fromUtf16(kLibraryTitle); }

// Creates an object from a class name, with or without the library name in front. The name is
// split, the registry builds the object, and the result is handed out only if it supports one of
// the accepted interfaces or classes. A foreign library name and a class outside that set both
// give null instead of an error, so callers have to test the result.
pw::Ref<pw::Object> Lib::NewInstance(const QString& sClassName)
{
    QString className = sClassName;
    // The last dot separates library and class. For "Keelbase.PropBag" the dot is at 8, the left
    // part is "Keelbase" and the class name is "PropBag". For "A.B.C" the library part is "A.B",
    // which is compared as a whole. A name without a dot gives -1 and is used unchanged.
    qsizetype dot = sClassName.lastIndexOf(u'.');
    if (dot >= 0) {
        // The library part is compared without regard to case, and a mismatch returns before the
        // registry is asked, so no object is built for a name that belongs to another library.
        if (sClassName.left(dot).compare(Name(), Qt::CaseInsensitive) != 0) return {};
        className = sClassName.mid(dot + 1);
    }
    // Only classes that can be stored, and the property bags, are made by name.
    pw::Ref<pw::Object> made = pw::ClassRegistry::create(Name(), className);
    // The form-binding wrappers are not stored but are made by name too.
    bool storable = pw::refCast<pw::IStreamPersistence>(made) || pw::refCast<pw::IProperties>(made) ||
                    pw::refCast<qoControl>(made) || pw::refCast<qoControls>(made) || pw::refCast<qoForm>(made) ||
                    pw::refCast<KeyedListWindow>(made);
    // The check needs a live object to cast, so the class is constructed before it can be refused.
    // A refused object is released when the local ref goes out of scope, which means that its
    // constructor and destructor have both run. A new class that should be creatable by name must
    // satisfy one of the casts above.
    return storable ? made : nullptr;
}

// Casts a value to a class that is named at run time. It calls this object's own C method through
// dispatch, so the set of possible targets is the set of C entries in the member table. A new
// class becomes a target once its C method is added there, with no change here.
pw::Ref<pw::Object> Lib::Convert(pw::Variant& oToConvert, const QString& sClassName)
{
    qsizetype dot = sClassName.indexOf(u'.');
    // A qualified name is required: "Sort" alone gives null, whereas NewInstance accepts a bare
    // class name.
    if (dot < 0) return {};
    pw::Args args{oToConvert};
    // The text after the first dot gets a C in front: "Keelbase.Sort" becomes "CSort", which runs
    // Lib::CSort on the value. The library part only marks where the class name starts and is not
    // compared with Name().
    pw::Variant cast = pw::invoke(*this, u'C' + sClassName.mid(dot + 1), pw::kMethod, args);
    return cast.isObject() ? cast.toObject() : nullptr;
}

// A C method raises nothing for a value of the wrong kind but returns null. The class is written
// as keelbase::ErrInfo because Lib has a member function called ErrInfo, and inside a member body
// the plain name would find that function instead of the class. The same holds for qoProp,
// qoTable, Condition, Sort, Datas and the other classes that share their name with a getter of
// Lib.
pw::Ref<keelbase::ErrInfo> Lib::CErrInfo(const pw::Variant& o) { return liveObjectOf<keelbase::ErrInfo>(o); }
pw::Ref<ErrInfos> Lib::CErrInfos(const pw::Variant& o) { return liveObjectOf<ErrInfos>(o); }
pw::Ref<Result> Lib::CResult(const pw::Variant& o) { return liveObjectOf<Result>(o); }
// Each Is method is its C method reduced to a bool, so the two cannot disagree: if IsErrInfo is
// true for a value, CErrInfo gives a usable ref for it. Keep that pairing when adding a class,
// rather than writing a second type test.
bool Lib::IsErrInfo(const pw::Variant& o) { return static_cast<bool>(CErrInfo(o)); }
bool Lib::IsErrInfos(const pw::Variant& o) { return static_cast<bool>(CErrInfos(o)); }
bool Lib::IsResult(const pw::Variant& o) { return static_cast<bool>(CResult(o)); }
pw::Ref<PropBag> Lib::CPropBag(const pw::Variant& o) { return liveObjectOf<PropBag>(o); }
bool Lib::IsPropBag(const pw::Variant& o) { return static_cast<bool>(CPropBag(o)); }

// This cast asks for an interface, as CData does further down, and not for a concrete class. Any
// object that implements pw::IDataBase passes, not just the pDataBaseLocal objects that NewAccess
// and NewSQLServer2000 create.
pw::Ref<pw::IDataBase> Lib::CDataBase(const pw::Variant& o) { return liveObjectOf<pw::IDataBase>(o); }
pw::Ref<keelbase::DataBases> Lib::CDataBases(const pw::Variant& o) { return liveObjectOf<keelbase::DataBases>(o); }
pw::Ref<pw::IData> Lib::CData(const pw::Variant& o) { return liveObjectOf<pw::IData>(o); }
pw::Ref<qoCaption> Lib::CqoCaption(const pw::Variant& o) { return liveObjectOf<qoCaption>(o); }
pw::Ref<keelbase::qoProp> Lib::CqoProp(const pw::Variant& o) { return liveObjectOf<keelbase::qoProp>(o); }
pw::Ref<qoProps> Lib::CqoProps(const pw::Variant& o) { return liveObjectOf<qoProps>(o); }
pw::Ref<keelbase::qoTable> Lib::CqoTable(const pw::Variant& o) { return liveObjectOf<keelbase::qoTable>(o); }
pw::Ref<qoTables> Lib::CqoTables(const pw::Variant& o) { return liveObjectOf<qoTables>(o); }
bool Lib::IsDataBase(const pw::Variant& o) { return static_cast<bool>(CDataBase(o)); }
bool Lib::IsDataBases(const pw::Variant& o) { return static_cast<bool>(CDataBases(o)); }
bool Lib::IsData(const pw::Variant& o) { return static_cast<bool>(CData(o)); }
bool Lib::IsqoCaption(const pw::Variant& o) { return static_cast<bool>(CqoCaption(o)); }
bool Lib::IsqoProp(const pw::Variant& o) { return static_cast<bool>(CqoProp(o)); }
bool Lib::IsqoProps(const pw::Variant& o) { return static_cast<bool>(CqoProps(o)); }
bool Lib::IsqoTable(const pw::Variant& o) { return static_cast<bool>(CqoTable(o)); }
bool Lib::IsqoTables(const pw::Variant& o) { return static_cast<bool>(CqoTables(o)); }
pw::Ref<qoComboBox> Lib::CqoComboBox(const pw::Variant& o) { return liveObjectOf<qoComboBox>(o); }
pw::Ref<qoControl> Lib::CqoControl(const pw::Variant& o) { return liveObjectOf<qoControl>(o); }
pw::Ref<qoControls> Lib::CqoControls(const pw::Variant& o) { return liveObjectOf<qoControls>(o); }
pw::Ref<qoForm> Lib::CqoForm(const pw::Variant& o) { return liveObjectOf<qoForm>(o); }
pw::Ref<QoList> Lib::CQoList(const pw::Variant& o) { return liveObjectOf<QoList>(o); }
bool Lib::IsqoComboBox(const pw::Variant& o) { return static_cast<bool>(CqoComboBox(o)); }
bool Lib::IsqoControl(const pw::Variant& o) { return static_cast<bool>(CqoControl(o)); }
bool Lib::IsqoControls(const pw::Variant& o) { return static_cast<bool>(CqoControls(o)); }
bool Lib::IsqoForm(const pw::Variant& o) { return static_cast<bool>(CqoForm(o)); }
bool Lib::IsQoList(const pw::Variant& o) { return static_cast<bool>(CQoList(o)); }

namespace {
// Turns an omitted optional argument into an empty string, which is the form in which the init
// calls below receive it. Only a missing argument is caught; whatever else was passed goes through
// toString. After this step an omitted argument and an empty one look the same, so a method that
// must tell them apart has to test isMissing first, as NewCondition and NewSort do.
QString textOrEmpty(const pw::Variant& v) { return v.isMissing() ? QString() : v.toString(); }
}  // namespace

// The five texts are positional, in the same order as the slot numbers of LanguageStatic:
// simplified Chinese is 0, traditional Chinese 1, English 2, Japanese 3 and Korean 4. If only the
// English text "Name" is given, fInit receives "", "", "Name", "", "". Swapping two arguments here
// would show captions in the wrong language.
pw::Ref<qoCaption> Lib::NewqoCaption(const pw::Variant& sSimplified, const pw::Variant& sTraditional,
                                     const pw::Variant& sEnglish, const pw::Variant& sJapanese,
                                     const pw::Variant& sKorean)
{
    auto caption = pw::makeRef<qoCaption>();
    caption->fInit(textOrEmpty(sSimplified), textOrEmpty(sTraditional), textOrEmpty(sEnglish), textOrEmpty(sJapanese),
                   textOrEmpty(sKorean));
    return caption;
}

// Builds a property description in which just the name is required. The caption is settled first,
// because fInit is always given a caption object, and the other omitted arguments are filled in
// within the call itself.
pw::Ref<keelbase::qoProp> Lib::NewqoProp(const QString& sName, const pw::Variant& sDataSource,
                                         const pw::Variant& oCaption, const pw::Variant& blNeedEncrypt,
                                         const pw::Variant& lDataType, const pw::Variant& lCallType,
                                         const pw::Variant& blIsCombFlags, const pw::Variant& vDefaultValue)
{
    pw::Ref<qoCaption> caption = CqoCaption(oCaption);
    // Reached when the caption is omitted and also when it is something other than a qoCaption. A
    // plain string is such a case: it is not turned into a caption, and the property gets a new
    // blank one.
    if (!caption) caption = pw::makeRef<qoCaption>();
    auto prop = pw::makeRef<keelbase::qoProp>();
    // The isMissing tests come first so that toBool and toLong are not called on an omitted
    // argument. With just a name given, the call gets an empty data source, the blank caption,
    // false, data type 0, call type 6 and false. The default value is passed as it came, so fInit
    // can still see that it was omitted.
    prop->fInit(sName, textOrEmpty(sDataSource), caption, !blNeedEncrypt.isMissing() && blNeedEncrypt.toBool(),
                lDataType.isMissing() ? 0 : lDataType.toLong(), lCallType.isMissing() ? 6 : lCallType.toLong(),
                !blIsCombFlags.isMissing() && blIsCombFlags.toBool(), vDefaultValue);
    return prop;
}

pw::Ref<qoProps> Lib::NewqoProps(const pw::Variant& oParent)
{
    auto props = pw::makeRef<qoProps>();
    // A parent that is omitted or does not implement IClass reaches fInit as null, with no error
    // raised here.
    props->fInit(liveObjectOf<pw::IClass>(oParent));
    return props;
}

pw::Ref<keelbase::qoTable> Lib::NewqoTable(const pw::Variant& sName, const pw::Variant& sNameInDB)
{
    auto table = pw::makeRef<keelbase::qoTable>();
    // Both names may be omitted and then become empty strings. The last argument is fixed to null
    // because this method has no parameter to fill it from.
    table->fInit(textOrEmpty(sName), textOrEmpty(sNameInDB), nullptr);
    return table;
}

pw::Ref<qoTables> Lib::NewqoTables(const pw::Variant& oParent)
{
    auto tables = pw::makeRef<qoTables>();
    // The parent of a table list is cast to ILib, whereas NewqoProps casts its parent to IClass. A
    // parent of the wrong one of these kinds is passed on as null.
    tables->fInit(liveObjectOf<pw::ILib>(oParent));
    return tables;
}

// Takes items and keys as text, with an omitted one becoming empty. NewqoComboBoxEx is the form
// for arrays: it uses another init call and passes both variants unconverted, so omitted arrays
// are left for fInitFrArrays to handle. NewqoList and NewqoListEx are split in the same way.
pw::Ref<qoComboBox> Lib::NewqoComboBox(int32_t hwnd, const pw::Variant& sItems, const pw::Variant& sKeys)
{
    auto combo = pw::makeRef<qoComboBox>();
    combo->fInit(hwnd, textOrEmpty(sItems), textOrEmpty(sKeys));
    return combo;
}

pw::Ref<qoComboBox> Lib::NewqoComboBoxEx(int32_t hwnd, const pw::Variant& arItems, const pw::Variant& arKeys)
{
    auto combo = pw::makeRef<qoComboBox>();
    combo->fInitFrArrays(hwnd, arItems, arKeys);
    return combo;
}

pw::Ref<QoList> Lib::NewqoList(int32_t hwnd, const pw::Variant& sItems, const pw::Variant& sKeys)
{
    auto list = pw::makeRef<QoList>();
    list->fInit(hwnd, textOrEmpty(sItems), textOrEmpty(sKeys));
    return list;
}

pw::Ref<QoList> Lib::NewqoListEx(int32_t hwnd, const pw::Variant& arItems, const pw::Variant& arKeys)
{
    auto list = pw::makeRef<QoList>();
    list->fInitFrArrays(hwnd, arItems, arKeys);
    return list;
}

// Wraps a form control. The result is never null: an argument that is no object, or an object that
// controlKindOf does not recognise, yields a wrapper on which fInit was not called. A caller
// therefore cannot learn from the ref alone whether the control was accepted.
pw::Ref<qoControl> Lib::NewqoControl(const pw::Variant& oCtl)
{
    auto wrapper = pw::makeRef<qoControl>();
    pw::Ref<pw::Object> control = oCtl.isObject() ? oCtl.toObject() : nullptr;
    const int32_t kind = controlKindOf(control);
    // This test must stay ahead of the name lookup. The lookup invokes a member on the control,
    // and for a non-object argument the control is null at this point.
    if (kind < 0) return wrapper;
    QString base, index;
    // The control's Name is read by late binding, since the control is known here only as a plain
    // object. splitControlName then fills base and index from it through its output arguments, so
    // both are ready before fInit takes them.
    splitControlName(pw::invoke(control, QStringLiteral("Name"), pw::kPropertyGet).toString(), base, index);
    wrapper->fInit(control, kind, index, pw::Variant(base));
    return wrapper;
}

pw::Ref<qoForm> Lib::NewqoForm(const pw::Variant& oForm)
{
    auto form = pw::makeRef<qoForm>();
    pw::Ref<pw::Object> target = oForm.isObject() ? oForm.toObject() : nullptr;
    // An argument that is not a form leaves the wrapper without its fInit call and is not
    // reported, the same convention as in NewqoControl.
    if (isFormObject(target)) form->fInit(target);
    return form;
}

// Builds a condition from a field name, a database field name or both. If just one is given, the
// other reaches fInit as an empty string: with sField omitted and sFieldInDB "f_name", the call
// starts with "", "f_name".
pw::Ref<keelbase::Condition> Lib::NewCondition(const pw::Variant& sField, const pw::Variant& sFieldInDB,
                                               int32_t lOperator, const pw::Variant& vValue, int32_t lDataType,
                                               bool blNeedEncrypt, const QString& sViewName)
{
    auto condition = pw::makeRef<keelbase::Condition>();
    // With both names omitted the condition is returned blank, and operator, value and the
    // remaining arguments are dropped. An empty string counts as given, so passing "" for either
    // name does lead to the fInit call.
    if (sField.isMissing() && sFieldInDB.isMissing()) return condition;
    condition->fInit(textOrEmpty(sField), textOrEmpty(sFieldInDB), lOperator, vValue, lDataType, blNeedEncrypt,
                     sViewName);
    return condition;
}

// Builds the condition from a property description, taking both names, the data type and the
// encryption flag from it, so these cannot contradict the property. The caller supplies just the
// operator, the value and the view name.
pw::Ref<keelbase::Condition> Lib::NewConditionEx(const pw::Variant& oProp, int32_t lOperator, const pw::Variant& vValue,
                                                 const QString& sViewName)
{
    pw::Ref<keelbase::qoProp> prop = liveObjectOf<keelbase::qoProp>(oProp);
    // The property is required here, unlike the field names of NewCondition. Raising at this point
    // turns an omitted argument or one of the wrong type into a clear error, before the ref is
    // dereferenced below.
    if (!prop) pw::raise(pw::err::kObjectNotSet);
    auto condition = pw::makeRef<keelbase::Condition>();
    condition->fInit(prop->Name(), prop->DataSource(), lOperator, vValue, prop->DataType(), prop->NeedEncrypt(),
                     sViewName);
    return condition;
}

pw::Ref<keelbase::Condition> Lib::NewConditionFrClause(const QString& sClause)
{
    auto condition = pw::makeRef<keelbase::Condition>();
    // The clause text is handed over whole to fInitEx, the init call for text, so how it is taken
    // apart is settled in Condition and not here. NewSortFrClause leaves its text to Sort in the
    // same way.
    condition->fInitEx(sClause);
    return condition;
}

pw::Ref<keelbase::Clause> Lib::NewClause(int32_t lClauseType, int32_t lDefaultUseFor, const pw::Variant& sUseForRs,
                                         const pw::Variant& sUseForDB)
{
    auto clause = pw::makeRef<keelbase::Clause>();
    // The two texts are separate arguments that may each be omitted. They keep their order,
    // sUseForRs before sUseForDB, and an omitted one arrives as an empty string.
    clause->fInit(lClauseType, lDefaultUseFor, textOrEmpty(sUseForRs), textOrEmpty(sUseForDB));
    return clause;
}

pw::Ref<ConditionClause> Lib::NewConditionClause() { return pw::makeRef<ConditionClause>(); }
pw::Ref<UpdateSeed> Lib::NewUpdateSeed() { return pw::makeRef<UpdateSeed>(); }

pw::Ref<ADOShape> Lib::NewADOShape(const QString& sSQL)
{
    auto root = pw::makeRef<ADOShape>();
    // Just the SQL text is taken from the caller. The other five arguments are three empty values,
    // 0 and null, so a shape made here starts with nothing but its statement.
    root->fInit(sSQL, {}, {}, {}, 0, nullptr);
    return root;
}

pw::Ref<ADOShape> Lib::CADOShape(const pw::Variant& o) { return liveObjectOf<ADOShape>(o); }
pw::Ref<ADOShapes> Lib::CADOShapes(const pw::Variant& o) { return liveObjectOf<ADOShapes>(o); }
bool Lib::IsADOShape(const pw::Variant& o) { return static_cast<bool>(CADOShape(o)); }
bool Lib::IsADOShapes(const pw::Variant& o) { return static_cast<bool>(CADOShapes(o)); }

pw::Ref<AggregateSeed> Lib::NewAggregateSeed(const pw::Variant& oProp, int32_t lSetting,
                                             const pw::Variant& vDefaultValue, const pw::Variant& sViewName)
{
    auto seed = pw::makeRef<AggregateSeed>();
    // A property that is omitted or of another type becomes null and is passed on, where
    // NewConditionEx and NewSortEx would raise. The default value goes through untouched, so fInit
    // can tell an omitted default from a given one. NewListValueSeed treats its property alike but
    // has no default value.
    seed->fInit(liveObjectOf<keelbase::qoProp>(oProp), lSetting, vDefaultValue, textOrEmpty(sViewName));
    return seed;
}

pw::Ref<ListValueSeed> Lib::NewListValueSeed(const pw::Variant& oProp, int32_t lSetting, const pw::Variant& sViewName)
{
    auto seed = pw::makeRef<ListValueSeed>();
    seed->fInit(liveObjectOf<keelbase::qoProp>(oProp), lSetting, textOrEmpty(sViewName));
    return seed;
}

pw::Ref<AggregateSeed> Lib::CAggregateSeed(const pw::Variant& o) { return liveObjectOf<AggregateSeed>(o); }
pw::Ref<ListValueSeed> Lib::CListValueSeed(const pw::Variant& o) { return liveObjectOf<ListValueSeed>(o); }
bool Lib::IsAggregateSeed(const pw::Variant& o) { return static_cast<bool>(CAggregateSeed(o)); }
bool Lib::IsListValueSeed(const pw::Variant& o) { return static_cast<bool>(CListValueSeed(o)); }
pw::Ref<UpdateSeed> Lib::CUpdateSeed(const pw::Variant& o) { return liveObjectOf<UpdateSeed>(o); }
bool Lib::IsUpdateSeed(const pw::Variant& o) { return static_cast<bool>(CUpdateSeed(o)); }

// Follows the same rule as NewCondition: one of the two names is enough, and the one left out
// becomes empty.
pw::Ref<keelbase::Sort> Lib::NewSort(const pw::Variant& sField, const pw::Variant& sFieldInDB, int32_t SortType,
                                     const pw::Variant& sViewName)
{
    auto key = pw::makeRef<keelbase::Sort>();
    // With neither name there is nothing to sort by, so the blank object is returned and SortType
    // and the view name are ignored.
    if (sField.isMissing() && sFieldInDB.isMissing()) return key;
    key->fInit(textOrEmpty(sField), textOrEmpty(sFieldInDB), SortType, textOrEmpty(sViewName));
    return key;
}

pw::Ref<keelbase::Sort> Lib::NewSortFrClause(const QString& sClause)
{
    auto key = pw::makeRef<keelbase::Sort>();
    key->fInitEx(sClause);
    return key;
}

pw::Ref<keelbase::Sort> Lib::NewSortEx(const pw::Variant& oProp, int32_t SortType, const pw::Variant& sViewName)
{
    pw::Ref<keelbase::qoProp> prop = liveObjectOf<keelbase::qoProp>(oProp);
    // As in NewConditionEx, a missing or wrong property raises before its name and data source are
    // read.
    if (!prop) pw::raise(pw::err::kObjectNotSet);
    auto key = pw::makeRef<keelbase::Sort>();
    key->fInit(prop->Name(), prop->DataSource(), SortType, textOrEmpty(sViewName));
    return key;
}

pw::Ref<SortClause> Lib::NewSortClause() { return pw::makeRef<SortClause>(); }
pw::Ref<keelbase::Sort> Lib::CSort(const pw::Variant& o) { return liveObjectOf<keelbase::Sort>(o); }
pw::Ref<SortClause> Lib::CSortClause(const pw::Variant& o) { return liveObjectOf<SortClause>(o); }
bool Lib::IsSort(const pw::Variant& o) { return static_cast<bool>(CSort(o)); }
bool Lib::IsSortClause(const pw::Variant& o) { return static_cast<bool>(CSortClause(o)); }
pw::Ref<ConditionClause> Lib::CConditionClause(const pw::Variant& o) { return liveObjectOf<ConditionClause>(o); }
bool Lib::IsConditionClause(const pw::Variant& o) { return static_cast<bool>(CConditionClause(o)); }
pw::Ref<keelbase::Clause> Lib::CClause(const pw::Variant& o) { return liveObjectOf<keelbase::Clause>(o); }
pw::Ref<keelbase::Condition> Lib::CCondition(const pw::Variant& o) { return liveObjectOf<keelbase::Condition>(o); }
bool Lib::IsClause(const pw::Variant& o) { return static_cast<bool>(CClause(o)); }
bool Lib::IsCondition(const pw::Variant& o) { return static_cast<bool>(CCondition(o)); }

// Whether the record is filled depends on the error number alone. If lNumber is omitted, a blank
// record is returned and key, source and description are ignored even when they were given. A
// number of 0 counts as given and does fill the record.
pw::Ref<keelbase::ErrInfo> Lib::NewErrInfo(const pw::Variant& sKey, const pw::Variant& lNumber,
                                           const pw::Variant& sSource, const pw::Variant& sDescription)
{
    auto record = pw::makeRef<keelbase::ErrInfo>();
    if (!lNumber.isMissing()) {
        auto text = [](const pw::Variant& v) { return v.isMissing() ? QString() : v.toString(); };
        record->fInit(text(sKey), lNumber.toLong(), text(sSource), text(sDescription));
    }
    return record;
}

pw::Ref<ErrInfos> Lib::NewErrInfos(const pw::Variant& sKey, const pw::Variant& lNumber, const pw::Variant& sSource,
                                   const pw::Variant& sDescription)
{
    auto list = pw::makeRef<ErrInfos>();
    // The number again decides whether an entry is added, so an omitted number gives an empty
    // list. The four variants are passed on unconverted, which leaves omitted texts for Append to
    // handle, whereas NewErrInfo converts them itself.
    if (!lNumber.isMissing()) list->Append(sKey, lNumber, sSource, sDescription);
    return list;
}

pw::Ref<Result> Lib::NewResult() { return pw::makeRef<Result>(); }
pw::Ref<keelbase::HookedObject> Lib::NewHookedObject(const pw::Ref<pw::Object>& o)
{
    // The object is not made here with makeRef but requested from the HookedObject class, so
    // whether the caller gets a new wrapper or an existing one is decided there. Callers should
    // not assume that the returned ref is theirs alone.
    return keelbase::HookedObject::GetOrCreateHookedObject(o);
}

pw::Ref<PropBag> Lib::NewPropBag() { return pw::makeRef<PropBag>(); }

pw::Ref<HTTPRequest> Lib::NewHTTPRequest(pw::Variant& bBinary)
{
    auto request = pw::makeRef<HTTPRequest>();
    // Anything but a byte array is replaced by an empty one, so fInitFrBinary runs in every case
    // and always gets a byte array. NewHTTPRequestEx differs in that it returns the request
    // without running any init call.
    request->fInitFrBinary(bBinary.isByteArray() ? bBinary.toBytes() : QByteArray());
    return request;
}

pw::Ref<HTTPRequest> Lib::NewHTTPRequestEx() { return pw::makeRef<HTTPRequest>(); }

pw::Ref<HTTPResponse> Lib::NewHTTPResponse(const pw::Ref<pw::Object>& oSck)
{
    auto response = pw::makeRef<HTTPResponse>();
    response->fInit(oSck);
    return response;
}

// Publishes an object as a web service. The optional array of member names is turned into an allow
// list whose entries pair a name with the call kinds permitted for it, and the list is then handed
// over to AddWebService together with the provider.
bool Lib::RegisterWebService(const pw::Ref<pw::Object>& oProvider, const pw::Variant& sName,
                             const pw::Variant& vMembers)
{
    modFuncsForHttp::ProviderAllowList allowList;
    // Without vMembers the list stays empty, so AddWebService receives the same list as for an
    // empty array and cannot tell the two apart.
    if (!vMembers.isMissing())
        for (const pw::Variant& name : fromVariantArray(vMembers))
            allowList.push_back({name.toString(), modFuncsForHttp::kCallableKinds});
    // sName is passed as a variant, so an omitted name is still recognisable to AddWebService. The
    // list is moved, so it must not be used after this call.
    return modFuncsForHttp::AddWebService(oProvider, sName, std::move(allowList));
}

// Removal needs the service name as text, while RegisterWebService lets it be omitted. Code that
// means to remove a service later therefore has to know the name it ended up under.
void Lib::UnRegisterWebService(const QString& sName) { modFuncsForHttp::RemoveWebService(sName); }

pw::Ref<keelbase::Uri> Lib::NewUri(const pw::Variant& vUrl)
{
    auto uri = pw::makeRef<keelbase::Uri>();
    uri->fInit(vUrl.toString());
    return uri;
}

// Server and service name are required and the other five arguments have defaults. With all five
// omitted, fInit gets false for async, -1 for the timeout, false for the head request, keep-alive
// as the connection mode and false for the dispatch hook.
pw::Ref<WebServiceClient> Lib::NewWebServiceClient(const QString& sWebserviceServer, const QString& sWebService,
                                                   const pw::Variant& bAsync, const pw::Variant& lTimeout,
                                                   const pw::Variant& bSendHeadBeforeExecute,
                                                   const pw::Variant& lConnectionMode, const pw::Variant& bUseDispHook)
{
    auto given = [](const pw::Variant& v) { return !v.isMissing(); };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(sWebserviceServer, sWebService, given(bAsync) && bAsync.toBool(),
                  given(lTimeout) ? lTimeout.toLong() : -1,
                  given(bSendHeadBeforeExecute) && bSendHeadBeforeExecute.toBool(),
                  given(lConnectionMode) ? lConnectionMode.toLong() : int32_t(qoHTTPConnectionKeepAlive),
                  given(bUseDispHook) && bUseDispHook.toBool());
    return client;
}

pw::Ref<PropBag2> Lib::NewPropBag2(const pw::Variant& bStorePropName, const pw::Variant& bInUnicode)
{
    auto bag = pw::makeRef<PropBag2>();
    // The two flags have opposite defaults, and the form of the test sets them: "missing or true"
    // gives true when omitted, while "not missing and true" gives false. NewPropBag2 without
    // arguments therefore calls Init(true, false). Copying one form to the other flag would
    // silently change what existing callers get.
    bag->Init(bStorePropName.isMissing() || bStorePropName.toBool(), !bInUnicode.isMissing() && bInUnicode.toBool());
    return bag;
}

// Forwards to a free function whose name differs only in its lower-case first letter. The case
// matters, since writing NewInvoke here would make the method call itself without end.
// NewInvokeEx, NewNestingInvoke and NewAsyncTask rely on the same distinction.
pw::Ref<pw::Invoke> Lib::NewInvoke(const pw::Ref<pw::Object>& oFuncContainer, int32_t nFuncOrdinal, pw::Variant& Args)
{
    return newInvoke(oFuncContainer, nFuncOrdinal, Args);
}

pw::Ref<pw::Invoke> Lib::NewInvokeEx(const pw::Ref<pw::Object>& oFuncContainer, const QString& sMember,
                                     int32_t lInvokeKind, pw::Variant& Args)
{
    // Identifies the member by name and invoke kind, where NewInvoke uses a number. Args is a
    // non-const reference in both methods and is passed straight through.
    return newInvokeEx(oFuncContainer, sMember, lInvokeKind, Args);
}

pw::Ref<pw::Invoke> Lib::NewNestingInvoke(const pw::Ref<pw::Invoke>& oTruePart, const pw::Ref<pw::Invoke>& oFalsePart,
                                          const pw::Ref<pw::Invoke>& oExpression)
{
    // The order is true part, false part, expression, so the expression comes last and not first
    // as in an if statement. All three share one type, so the compiler would not notice a swap.
    return newNestingInvoke(oTruePart, oFalsePart, oExpression);
}

pw::Ref<XMLHTTP> Lib::NewXMLHTTP() { return pw::makeRef<XMLHTTP>(); }

pw::Ref<HTTPDownloader> Lib::NewHTTPDownloader(const QString& sKey, const QString& sUrl, int32_t lType)
{
    auto downloader = pw::makeRef<HTTPDownloader>();
    downloader->fInit(sKey, sUrl, lType);
    return downloader;
}

pw::Ref<AsyncInvoke> Lib::NewAsyncTask(const pw::Ref<pw::Invoke>& oCallBack, const pw::Variant& oCondition,
                                       const pw::Variant& lTimewait, const pw::Variant& lTimeCycCheckCondition)
{
    // Condition and both time values are forwarded even when omitted. Their defaults are therefore
    // chosen in newAsyncTask, and a change of default belongs there.
    return newAsyncTask(oCallBack, oCondition, lTimewait, lTimeCycCheckCondition);
}

// Each argument is optional. A class that does not implement IClass becomes null, while oRsMemory
// is accepted as any object because it is passed on without a cast to a specific type.
pw::Ref<keelbase::Datas> Lib::NewDatas(const pw::Variant& oClass, const pw::Variant& oRsMemory,
                                       const pw::Variant& sPrimaryKey, const pw::Variant& lProps,
                                       const pw::Variant& sViewName, const pw::Variant& bOnFly)
{
    auto set = pw::makeRef<keelbase::Datas>();
    // With no arguments at all, the call gets null, null, an empty key, 0 for lProps, an empty
    // view name and false.
    set->fInit(liveObjectOf<pw::IClass>(oClass), oRsMemory.isObject() ? oRsMemory.toObject() : nullptr,
               textOrEmpty(sPrimaryKey), lProps.isMissing() ? 0 : lProps.toLong(), textOrEmpty(sViewName),
               !bOnFly.isMissing() && bOnFly.toBool());
    return set;
}

pw::Ref<keelbase::Datas> Lib::NewNullDatas()
{
    auto set = pw::makeRef<keelbase::Datas>();
    // Initialized as the null form of Datas, yet it is a real object: the returned ref is not
    // null, and IsDatas is true for it.
    set->fInitNull();
    return set;
}

pw::Ref<keelbase::Datas> Lib::CDatas(const pw::Variant& o) { return liveObjectOf<keelbase::Datas>(o); }
bool Lib::IsDatas(const pw::Variant& o) { return static_cast<bool>(CDatas(o)); }

// Gathers the settings of a read into one seed object. Some optional arguments are settled here
// and others are left as they came, so the place to change a default depends on the argument.
pw::Ref<GetterSeed> Lib::NewGetterSeed(const pw::Variant& oClass, const pw::Variant& oReadTo,
                                       const pw::Variant& lProps, const pw::Variant& vCondition,
                                       const pw::Variant& vSort, const pw::Variant& sViewName,
                                       const pw::Variant& oTableOn, const pw::Variant& DISTINCT,
                                       const pw::Variant& TopN, const pw::Variant& PERCENT)
{
    auto seed = pw::makeRef<GetterSeed>();
    // Class and table are cast and become null if omitted or of the wrong type, lProps becomes 0,
    // and both flags become false. Condition, sort and TopN are passed as variants, so fInit still
    // sees whether they were given and what type they have.
    seed->fInit(liveObjectOf<pw::IClass>(oClass), oReadTo.isObject() ? oReadTo.toObject() : nullptr,
                lProps.isMissing() ? 0 : lProps.toLong(), vCondition, vSort, textOrEmpty(sViewName),
                liveObjectOf<keelbase::qoTable>(oTableOn), !DISTINCT.isMissing() && DISTINCT.toBool(), TopN,
                !PERCENT.isMissing() && PERCENT.toBool());
    return seed;
}

pw::Ref<GetterSeeds> Lib::NewGetterSeeds() { return pw::makeRef<GetterSeeds>(); }
pw::Ref<GetterSeed> Lib::CGetterSeed(const pw::Variant& o) { return liveObjectOf<GetterSeed>(o); }
pw::Ref<GetterSeeds> Lib::CGetterSeeds(const pw::Variant& o) { return liveObjectOf<GetterSeeds>(o); }
bool Lib::IsGetterSeed(const pw::Variant& o) { return static_cast<bool>(CGetterSeed(o)); }
bool Lib::IsGetterSeeds(const pw::Variant& o) { return static_cast<bool>(CGetterSeeds(o)); }

pw::Ref<keelbase::SQL> Lib::NewSQL(const QString& sSQL)
{
    auto sql = pw::makeRef<keelbase::SQL>();
    sql->fInit(sSQL);
    return sql;
}

// The variant is passed on unread to newOperationFor, so which kinds of value are accepted is
// decided there. This differs from NewSQL, which takes text only.
pw::Ref<DBOperation> Lib::NewDBOperation(const pw::Variant& vSQL) { return newOperationFor(vSQL); }

pw::Ref<DBOperations> Lib::NewDBOperations() { return pw::makeRef<DBOperations>(); }
pw::Ref<DBOperateResult> Lib::NewDBOperateResult() { return pw::makeRef<DBOperateResult>(); }
pw::Ref<keelbase::SQL> Lib::CSQL(const pw::Variant& o) { return liveObjectOf<keelbase::SQL>(o); }
pw::Ref<DBOperation> Lib::CDBOperation(const pw::Variant& o) { return liveObjectOf<DBOperation>(o); }
pw::Ref<DBOperations> Lib::CDBOperations(const pw::Variant& o) { return liveObjectOf<DBOperations>(o); }
pw::Ref<DBOperateResult> Lib::CDBOperateResult(const pw::Variant& o) { return liveObjectOf<DBOperateResult>(o); }
bool Lib::IsSQL(const pw::Variant& o) { return static_cast<bool>(CSQL(o)); }
bool Lib::IsDBOperation(const pw::Variant& o) { return static_cast<bool>(CDBOperation(o)); }
bool Lib::IsDBOperations(const pw::Variant& o) { return static_cast<bool>(CDBOperations(o)); }
bool Lib::IsDBOperateResult(const pw::Variant& o) { return static_cast<bool>(CDBOperateResult(o)); }

// Makes the same class as NewSQLServer2000 and differs just in the init call that follows, with a
// file in place of server, database and user. The result is returned as the IDataBase interface,
// so callers do not depend on pDataBaseLocal.
pw::Ref<pw::IDataBase> Lib::NewAccess(const QString& sKey, const QString& sFile, const QString& sPwd)
{
    auto db = pw::makeRef<pDataBaseLocal>();
    db->fInitAccess(sKey, sFile, sPwd);
    return db;
}

pw::Ref<pw::IDataBase> Lib::NewSQLServer2000(const QString& sKey, const QString& sServer, const QString& sDataBase,
                                             const QString& sUser, const QString& sPwd)
{
    auto db = pw::makeRef<pDataBaseLocal>();
    // All five values are strings and positional, so the compiler would not catch two of them in
    // the wrong order: key, server, database, user, password.
    db->fInitSQLServer(sKey, sServer, sDataBase, sUser, sPwd);
    return db;
}

// Returns an object that stands for "no error info" instead of a null ref, so a caller can use its
// members without a null test. Because it is an ErrInfo like any other, IsErrInfo is true for it
// and comparing the ref with null does not detect it. NullErrInfos and NullResult work alike.
pw::Ref<keelbase::ErrInfo> Lib::NullErrInfo()
{
    auto record = pw::makeRef<keelbase::ErrInfo>();
    // This call is what separates the record from the one NewErrInfo returns when no number is
    // given, which gets no init call at all.
    record->fInitNull();
    return record;
}

pw::Ref<ErrInfos> Lib::NullErrInfos()
{
    auto list = pw::makeRef<ErrInfos>();
    list->fInitNull();
    return list;
}

pw::Ref<Result> Lib::NullResult()
{
    auto result = pw::makeRef<Result>();
    result->fInitNull();
    return result;
}

// The getters from here on return the static side of a class, obtained from staticInstance by
// type. Their names are often those of the classes themselves, so Lib.Sort is the helper object,
// while a sort key is made with NewSort.
pw::Ref<ArrFuncsStatic> Lib::ArrFuncs() { return staticInstance<ArrFuncsStatic>(); }
pw::Ref<ClassStatic> Lib::Class() { return staticInstance<ClassStatic>(); }
pw::Ref<keelbase::ClassLoader> Lib::ClassLoader() { return staticInstance<keelbase::ClassLoader>(); }
pw::Ref<DataBaseStatic> Lib::DataBase() { return staticInstance<DataBaseStatic>(); }
pw::Ref<keelbase::Util> Lib::Util() { return staticInstance<keelbase::Util>(); }
pw::Ref<DelegatorStatic> Lib::Delegator() { return staticInstance<DelegatorStatic>(); }
pw::Ref<ErrInfoStatic> Lib::ErrInfo() { return staticInstance<ErrInfoStatic>(); }
pw::Ref<FlagsOperatorStatic> Lib::FlagsOperator() { return staticInstance<FlagsOperatorStatic>(); }
pw::Ref<keelbase::HTTPContext> Lib::HTTPContext() { return staticInstance<keelbase::HTTPContext>(); }
pw::Ref<HookedObjectStatic> Lib::HookedObject() { return staticInstance<HookedObjectStatic>(); }
// The language index is a field of the instance, starting at 0. A setting therefore lasts only as
// long as callers are given the same instance; a newly made object would read 0 again.
pw::Ref<LanguageStatic> Lib::Language() { return staticInstance<LanguageStatic>(); }
// The member is called Useable and its class UsableStatic. Callers by name depend on the first
// spelling, which is also the one in the member table.
pw::Ref<UsableStatic> Lib::Useable() { return staticInstance<UsableStatic>(); }
pw::Ref<VarTypeStatic> Lib::VarType() { return staticInstance<VarTypeStatic>(); }
pw::Ref<VersionStatic> Lib::Version() { return staticInstance<VersionStatic>(); }
pw::Ref<StreamSerializerStatic> Lib::StreamSerializer() { return staticInstance<StreamSerializerStatic>(); }
pw::Ref<XmlSerializerStatic> Lib::XmlSerializer() { return staticInstance<XmlSerializerStatic>(); }
pw::Ref<qoPropStatic> Lib::qoProp() { return staticInstance<qoPropStatic>(); }
pw::Ref<qoTableStatic> Lib::qoTable() { return staticInstance<qoTableStatic>(); }
pw::Ref<ConditionStatic> Lib::Condition() { return staticInstance<ConditionStatic>(); }
pw::Ref<SortStatic> Lib::Sort() { return staticInstance<SortStatic>(); }
pw::Ref<RecordsetStatic> Lib::Recordset() { return staticInstance<RecordsetStatic>(); }
pw::Ref<DataStatic> Lib::data() { return staticInstance<DataStatic>(); }
pw::Ref<DatasStatic> Lib::Datas() { return staticInstance<DatasStatic>(); }

// Lists the members that can be called by name. The table is a function-local static, so it is
// built on the first call, once even if several threads arrive together, and the same address is
// returned from then on. A method added to Lib stays unreachable by name until it has an entry
// here. Convert relies on the C entries too, so removing or renaming one also ends conversion to
// that class. MainPath has both a get and a let entry under one name, which makes it readable and
// writable.
const pw::MemberTable* Lib::memberTable() const
{
    using pw::bind::member;
    // Dispatch names match without regard to case.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("MainPath", member(&Lib::MainPath))
                               .let("MainPath", member(&Lib::LetMainPath))
                               .get("Libs", member(&Lib::Libs))
                               .method("BytInStr", member(&Lib::BytInStr))
                               .method("Abount", member(&Lib::Abount))
                               .get("Name", member(&Lib::Name))
                               .method("NewInstance", member(&Lib::NewInstance))
                               .method("NewSQL", member(&Lib::NewSQL))
                               .method("NewDBOperation", member(&Lib::NewDBOperation))
                               .method("NewDBOperations", member(&Lib::NewDBOperations))
                               .method("NewDBOperateResult", member(&Lib::NewDBOperateResult))
                               .method("CSQL", member(&Lib::CSQL))
                               .method("CDBOperation", member(&Lib::CDBOperation))
                               .method("CDBOperations", member(&Lib::CDBOperations))
                               .method("CDBOperateResult", member(&Lib::CDBOperateResult))
                               .method("IsSQL", member(&Lib::IsSQL))
                               .method("IsDBOperation", member(&Lib::IsDBOperation))
                               .method("IsDBOperations", member(&Lib::IsDBOperations))
                               .method("IsDBOperateResult", member(&Lib::IsDBOperateResult))
                               .method("NewAccess", member(&Lib::NewAccess))
                               .method("NewDatas", member(&Lib::NewDatas))
                               .method("NewNullDatas", member(&Lib::NewNullDatas))
                               .method("CDatas", member(&Lib::CDatas))
                               .method("IsDatas", member(&Lib::IsDatas))
                               .method("NewGetterSeed", member(&Lib::NewGetterSeed))
                               .method("NewGetterSeeds", member(&Lib::NewGetterSeeds))
                               .method("CGetterSeed", member(&Lib::CGetterSeed))
                               .method("CGetterSeeds", member(&Lib::CGetterSeeds))
                               .method("IsGetterSeed", member(&Lib::IsGetterSeed))
                               .method("IsGetterSeeds", member(&Lib::IsGetterSeeds))
                               .method("NewSQLServer2000", member(&Lib::NewSQLServer2000))
                               .method("Convert", member(&Lib::Convert))
                               .method("NullInstance", member(&Lib::NullInstance))
                               .method("CErrInfo", member(&Lib::CErrInfo))
                               .method("CErrInfos", member(&Lib::CErrInfos))
                               .method("CPropBag", member(&Lib::CPropBag))
                               .method("CResult", member(&Lib::CResult))
                               .method("CDataBase", member(&Lib::CDataBase))
                               .method("CDataBases", member(&Lib::CDataBases))
                               .method("CData", member(&Lib::CData))
                               .method("CqoCaption", member(&Lib::CqoCaption))
                               .method("CqoProp", member(&Lib::CqoProp))
                               .method("CqoProps", member(&Lib::CqoProps))
                               .method("CqoTable", member(&Lib::CqoTable))
                               .method("CqoTables", member(&Lib::CqoTables))
                               .method("NewqoCaption", member(&Lib::NewqoCaption))
                               .method("NewqoProp", member(&Lib::NewqoProp))
                               .method("NewqoProps", member(&Lib::NewqoProps))
                               .method("NewqoTable", member(&Lib::NewqoTable))
                               .method("NewqoTables", member(&Lib::NewqoTables))
                               .method("NewqoComboBox", member(&Lib::NewqoComboBox))
                               .method("NewqoComboBoxEx", member(&Lib::NewqoComboBoxEx))
                               .method("NewqoList", member(&Lib::NewqoList))
                               .method("NewqoListEx", member(&Lib::NewqoListEx))
                               .method("NewqoControl", member(&Lib::NewqoControl))
                               .method("NewqoForm", member(&Lib::NewqoForm))
                               .method("CqoComboBox", member(&Lib::CqoComboBox))
                               .method("CqoControl", member(&Lib::CqoControl))
                               .method("CqoControls", member(&Lib::CqoControls))
                               .method("CqoForm", member(&Lib::CqoForm))
                               .method("CQoList", member(&Lib::CQoList))
                               .method("IsqoComboBox", member(&Lib::IsqoComboBox))
                               .method("IsqoControl", member(&Lib::IsqoControl))
                               .method("IsqoControls", member(&Lib::IsqoControls))
                               .method("IsqoForm", member(&Lib::IsqoForm))
                               .method("IsQoList", member(&Lib::IsQoList))
                               .method("IsDataBase", member(&Lib::IsDataBase))
                               .method("IsDataBases", member(&Lib::IsDataBases))
                               .method("IsData", member(&Lib::IsData))
                               .method("IsqoCaption", member(&Lib::IsqoCaption))
                               .method("IsqoProp", member(&Lib::IsqoProp))
                               .method("IsqoProps", member(&Lib::IsqoProps))
                               .method("IsqoTable", member(&Lib::IsqoTable))
                               .method("IsqoTables", member(&Lib::IsqoTables))
                               .method("NewCondition", member(&Lib::NewCondition))
                               .method("NewConditionEx", member(&Lib::NewConditionEx))
                               .method("NewConditionFrClause", member(&Lib::NewConditionFrClause))
                               .method("NewClause", member(&Lib::NewClause))
                               .method("NewConditionClause", member(&Lib::NewConditionClause))
                               .method("CConditionClause", member(&Lib::CConditionClause))
                               .method("IsConditionClause", member(&Lib::IsConditionClause))
                               .method("NewSort", member(&Lib::NewSort))
                               .method("NewSortFrClause", member(&Lib::NewSortFrClause))
                               .method("NewSortEx", member(&Lib::NewSortEx))
                               .method("NewSortClause", member(&Lib::NewSortClause))
                               .method("CSort", member(&Lib::CSort))
                               .method("CSortClause", member(&Lib::CSortClause))
                               .method("IsSort", member(&Lib::IsSort))
                               .method("IsSortClause", member(&Lib::IsSortClause))
                               .method("NewUpdateSeed", member(&Lib::NewUpdateSeed))
                               .method("CUpdateSeed", member(&Lib::CUpdateSeed))
                               .method("IsUpdateSeed", member(&Lib::IsUpdateSeed))
                               .method("NewAggregateSeed", member(&Lib::NewAggregateSeed))
                               .method("NewListValueSeed", member(&Lib::NewListValueSeed))
                               .method("CAggregateSeed", member(&Lib::CAggregateSeed))
                               .method("CListValueSeed", member(&Lib::CListValueSeed))
                               .method("IsAggregateSeed", member(&Lib::IsAggregateSeed))
                               .method("IsListValueSeed", member(&Lib::IsListValueSeed))
                               .method("NewADOShape", member(&Lib::NewADOShape))
                               .method("CADOShape", member(&Lib::CADOShape))
                               .method("CADOShapes", member(&Lib::CADOShapes))
                               .method("IsADOShape", member(&Lib::IsADOShape))
                               .method("IsADOShapes", member(&Lib::IsADOShapes))
                               .method("CClause", member(&Lib::CClause))
                               .method("CCondition", member(&Lib::CCondition))
                               .method("IsClause", member(&Lib::IsClause))
                               .method("IsCondition", member(&Lib::IsCondition))
                               .method("NewInvoke", member(&Lib::NewInvoke))
                               .method("NewInvokeEx", member(&Lib::NewInvokeEx))
                               .method("NewNestingInvoke", member(&Lib::NewNestingInvoke))
                               .method("NewAsyncTask", member(&Lib::NewAsyncTask))
                               .method("NewErrInfo", member(&Lib::NewErrInfo))
                               .method("NewErrInfos", member(&Lib::NewErrInfos))
                               .method("NewHookedObject", member(&Lib::NewHookedObject))
                               .method("NewPropBag", member(&Lib::NewPropBag))
                               .method("NewPropBag2", member(&Lib::NewPropBag2))
                               .method("NewResult", member(&Lib::NewResult))
                               .method("NewUri", member(&Lib::NewUri))
                               .method("NewWebServiceClient", member(&Lib::NewWebServiceClient))
                               .method("NewXMLHTTP", member(&Lib::NewXMLHTTP))
                               .method("NewHTTPDownloader", member(&Lib::NewHTTPDownloader))
                               .method("NewHTTPRequest", member(&Lib::NewHTTPRequest))
                               .method("NewHTTPRequestEx", member(&Lib::NewHTTPRequestEx))
                               .method("NewHTTPResponse", member(&Lib::NewHTTPResponse))
                               .method("RegisterWebService", member(&Lib::RegisterWebService))
                               .method("UnRegisterWebService", member(&Lib::UnRegisterWebService))
                               .method("NullErrInfo", member(&Lib::NullErrInfo))
                               .method("NullErrInfos", member(&Lib::NullErrInfos))
                               .method("NullResult", member(&Lib::NullResult))
                               .method("IsErrInfo", member(&Lib::IsErrInfo))
                               .method("IsErrInfos", member(&Lib::IsErrInfos))
                               .method("IsPropBag", member(&Lib::IsPropBag))
                               .method("IsResult", member(&Lib::IsResult))
                               .get("ArrFuncs", member(&Lib::ArrFuncs))
                               .get("Class", member(&Lib::Class))
                               .get("ClassLoader", member(&Lib::ClassLoader))
                               .get("DataBase", member(&Lib::DataBase))
                               .get("Recordset", member(&Lib::Recordset))
                               .get("data", member(&Lib::data))
                               .get("Datas", member(&Lib::Datas))
                               .get("Util", member(&Lib::Util))
                               .get("Delegator", member(&Lib::Delegator))
                               .get("ErrInfo", member(&Lib::ErrInfo))
                               .get("FlagsOperator", member(&Lib::FlagsOperator))
                               .get("HTTPContext", member(&Lib::HTTPContext))
                               .get("HookedObject", member(&Lib::HookedObject))
                               .get("Language", member(&Lib::Language))
                               .get("StreamSerializer", member(&Lib::StreamSerializer))
                               .get("Useable", member(&Lib::Useable))
                               .get("VarType", member(&Lib::VarType))
                               .get("Version", member(&Lib::Version))
                               .get("XmlSerializer", member(&Lib::XmlSerializer))
                               .get("qoProp", member(&Lib::qoProp))
                               .get("qoTable", member(&Lib::qoTable))
                               .get("Condition", member(&Lib::Condition))
                               .get("Sort", member(&Lib::Sort)));
    return &table;
}

}  // namespace keelbase
