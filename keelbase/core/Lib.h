#pragma once
// Lib: the door to the core library. It constructs, casts and tests the
// library's classes and hands out the thread's static objects. Any number of
// Lib objects on a thread share that thread's state (main path, registry,
// static objects); Lib itself holds nothing.
//
// A class's constructor, cast, test and accessor are added here together
// with the class.

#include "interfaces/Data.h"
#include "interfaces/Library.h"
#include "keelbase/core/Api.h"

namespace keelbase {

class ArrFuncsStatic;
class DelegatorStatic;
class ErrInfoStatic;
class AsyncInvoke;
class XMLHTTP;
class HTTPDownloader;
class ClassLoader;
class ClassStatic;
class DataBaseStatic;
class DataBases;
class Util;
class DBOperateResult;
class DBOperation;
class DBOperations;
class SQL;
class ErrInfo;
class ErrInfos;
class FlagsOperatorStatic;
class HTTPContext;
class HTTPRequest;
class HTTPResponse;
class WebServiceClient;
class ADOShape;
class ADOShapes;
class AggregateSeed;
class Clause;
class Condition;
class ConditionClause;
class ConditionStatic;
class HookedObject;
class HookedObjectStatic;
class LanguageStatic;
class ListValueSeed;
class PropBag;
class Sort;
class SortClause;
class SortStatic;
class RecordsetStatic;
class DataStatic;
class Datas;
class DatasStatic;
class GetterSeed;
class GetterSeeds;
class qoTable;
class PropBag2;
class Result;
class StreamSerializerStatic;
class Uri;
class UpdateSeed;
class UsableStatic;
class VarTypeStatic;
class VersionStatic;
class XmlSerializerStatic;
class QoList;
class qoCaption;
class qoComboBox;
class qoControl;
class qoControls;
class qoForm;
class qoProp;
class qoPropStatic;
class qoProps;
class qoTable;
class qoTableStatic;
class qoTables;

class KEELBASE_API Lib : public virtual pw::ILib {
public:
    // The main path: its first non-empty setting on a thread stores it and
    // runs the set-up; later settings are ignored.
    QString MainPath();
    void LetMainPath(const QString& value);
    pw::Ref<pw::ILibs> Libs();
    // The byte search of modByteOptFuncs; lCompareMethod defaults to 0.
    int32_t BytInStr(int32_t lStart, const pw::Variant& bData, const QString& sFindWhat,
                     const pw::Variant& lCompareMethod = pw::Variant::missing());
    void Abount() override;
    QString Name() override;
    // Creates this library's persistable classes by short or full name
    // (case-insensitive); Nothing for any other name.
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override;
    // Casts by name: the text after the first "." names the class, whose
    // "C" member is called by name (438 when there is none).
    pw::Ref<pw::Object> Convert(pw::Variant& oToConvert, const QString& sClassName) override;
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }

    // Casts: the value as the class when it holds a live object of it, else Nothing.
    pw::Ref<keelbase::ErrInfo> CErrInfo(const pw::Variant& o);
    pw::Ref<ErrInfos> CErrInfos(const pw::Variant& o);
    pw::Ref<Result> CResult(const pw::Variant& o);
    pw::Ref<PropBag> CPropBag(const pw::Variant& o);
    pw::Ref<pw::IDataBase> CDataBase(const pw::Variant& o);
    pw::Ref<keelbase::DataBases> CDataBases(const pw::Variant& o);
    pw::Ref<pw::IData> CData(const pw::Variant& o);
    pw::Ref<qoCaption> CqoCaption(const pw::Variant& o);
    pw::Ref<keelbase::qoProp> CqoProp(const pw::Variant& o);
    pw::Ref<qoProps> CqoProps(const pw::Variant& o);
    pw::Ref<keelbase::qoTable> CqoTable(const pw::Variant& o);
    pw::Ref<qoTables> CqoTables(const pw::Variant& o);
    pw::Ref<qoComboBox> CqoComboBox(const pw::Variant& o);
    pw::Ref<qoControl> CqoControl(const pw::Variant& o);
    pw::Ref<qoControls> CqoControls(const pw::Variant& o);
    pw::Ref<qoForm> CqoForm(const pw::Variant& o);
    pw::Ref<QoList> CQoList(const pw::Variant& o);

    // Constructors.
    pw::Ref<keelbase::ErrInfo> NewErrInfo(const pw::Variant& sKey = pw::Variant::missing(),
                                          const pw::Variant& lNumber = pw::Variant::missing(),
                                          const pw::Variant& sSource = pw::Variant::missing(),
                                          const pw::Variant& sDescription = pw::Variant::missing());
    pw::Ref<ErrInfos> NewErrInfos(const pw::Variant& sKey = pw::Variant::missing(),
                                  const pw::Variant& lNumber = pw::Variant::missing(),
                                  const pw::Variant& sSource = pw::Variant::missing(),
                                  const pw::Variant& sDescription = pw::Variant::missing());
    pw::Ref<Result> NewResult();
    // The thread's wrapper of o, made and hooked on first use; Nothing for Nothing.
    pw::Ref<keelbase::HookedObject> NewHookedObject(const pw::Ref<pw::Object>& o);
    // Delegates: by ordinal (arguments kept in order), by name (arguments
    // held last first), and a nesting of three delegates. Nothing for a
    // Nothing target.
    pw::Ref<pw::Invoke> NewInvoke(const pw::Ref<pw::Object>& oFuncContainer, int32_t nFuncOrdinal, pw::Variant& Args);
    pw::Ref<pw::Invoke> NewInvokeEx(const pw::Ref<pw::Object>& oFuncContainer, const QString& sMember,
                                    int32_t lInvokeKind, pw::Variant& Args);
    pw::Ref<pw::Invoke> NewNestingInvoke(const pw::Ref<pw::Invoke>& oTruePart,
                                         const pw::Ref<pw::Invoke>& oFalsePart = nullptr,
                                         const pw::Ref<pw::Invoke>& oExpression = nullptr);
    pw::Ref<PropBag> NewPropBag();
    // A request from the bytes of a whole message, returned whether or not
    // they were understood (see its IsBadOne); and an empty request.
    pw::Ref<HTTPRequest> NewHTTPRequest(pw::Variant& bBinary);
    pw::Ref<HTTPRequest> NewHTTPRequestEx();
    // A response sending through oSck: a connection object, or any object
    // that answers SendData, State and Close by name.
    pw::Ref<HTTPResponse> NewHTTPResponse(const pw::Ref<pw::Object>& oSck);
    // Registers a remote-call provider under sName (its class name when
    // missing); vMembers, an array of member names, lists what callers may
    // call (as a method or a property get): none when missing.
    bool RegisterWebService(const pw::Ref<pw::Object>& oProvider, const pw::Variant& sName = pw::Variant::missing(),
                            const pw::Variant& vMembers = pw::Variant::missing());
    void UnRegisterWebService(const QString& sName);
    // A Uri of the text; one that cannot be read gives a Uri with IsBadOne.
    pw::Ref<keelbase::Uri> NewUri(const pw::Variant& vUrl);
    // A remote-call client (WebServiceClient.fInit with all seven); the
    // defaults: synchronous, time-out -1, no HEAD step, keep-alive, no hook.
    pw::Ref<WebServiceClient> NewWebServiceClient(const QString& sWebserviceServer, const QString& sWebService,
                                                  const pw::Variant& bAsync = pw::Variant::missing(),
                                                  const pw::Variant& lTimeout = pw::Variant::missing(),
                                                  const pw::Variant& bSendHeadBeforeExecute = pw::Variant::missing(),
                                                  const pw::Variant& lConnectionMode = pw::Variant::missing(),
                                                  const pw::Variant& bUseDispHook = pw::Variant::missing());
    // The public HTTP request object and the URL downloader (fInit with the three).
    pw::Ref<XMLHTTP> NewXMLHTTP();
    pw::Ref<HTTPDownloader> NewHTTPDownloader(const QString& sKey, const QString& sUrl, int32_t lType);
    // A bag with its header on; the flags default to true and false.
    pw::Ref<PropBag2> NewPropBag2(const pw::Variant& bStorePropName = pw::Variant::missing(),
                                  const pw::Variant& bInUnicode = pw::Variant::missing());
    // A task that runs oCallBack once oCondition (when given) holds; the
    // waits default to 10 ms.
    pw::Ref<AsyncInvoke> NewAsyncTask(const pw::Ref<pw::Invoke>& oCallBack,
                                      const pw::Variant& oCondition = pw::Variant::missing(),
                                      const pw::Variant& lTimewait = pw::Variant::missing(),
                                      const pw::Variant& lTimeCycCheckCondition = pw::Variant::missing());

    // The metadata classes. Texts left out are empty; NewqoProp's defaults
    // are no encryption, data type 0 and call kinds 6, and a caption without
    // texts when none (or Nothing) is given.
    pw::Ref<qoCaption> NewqoCaption(const pw::Variant& sSimplified = pw::Variant::missing(),
                                    const pw::Variant& sTraditional = pw::Variant::missing(),
                                    const pw::Variant& sEnglish = pw::Variant::missing(),
                                    const pw::Variant& sJapanese = pw::Variant::missing(),
                                    const pw::Variant& sKorean = pw::Variant::missing());
    pw::Ref<keelbase::qoProp> NewqoProp(const QString& sName, const pw::Variant& sDataSource = pw::Variant::missing(),
                                        const pw::Variant& oCaption = pw::Variant::missing(),
                                        const pw::Variant& blNeedEncrypt = pw::Variant::missing(),
                                        const pw::Variant& lDataType = pw::Variant::missing(),
                                        const pw::Variant& lCallType = pw::Variant::missing(),
                                        const pw::Variant& blIsCombFlags = pw::Variant::missing(),
                                        const pw::Variant& vDefaultValue = pw::Variant::missing());
    // oParent: the data class (an IClass), held weakly.
    pw::Ref<qoProps> NewqoProps(const pw::Variant& oParent = pw::Variant::missing());
    pw::Ref<keelbase::qoTable> NewqoTable(const pw::Variant& sName = pw::Variant::missing(),
                                          const pw::Variant& sNameInDB = pw::Variant::missing());
    // oParent: the library descriptor (an ILib), held weakly.
    pw::Ref<qoTables> NewqoTables(const pw::Variant& oParent = pw::Variant::missing());
    // Form binding. The list wrappers attach to the combo or list box of
    // hwnd and load items and keys from two texts or two arrays.
    pw::Ref<qoComboBox> NewqoComboBox(int32_t hwnd, const pw::Variant& sItems = pw::Variant::missing(),
                                     const pw::Variant& sKeys = pw::Variant::missing());
    pw::Ref<qoComboBox> NewqoComboBoxEx(int32_t hwnd, const pw::Variant& arItems = pw::Variant::missing(),
                                        const pw::Variant& arKeys = pw::Variant::missing());
    pw::Ref<QoList> NewqoList(int32_t hwnd, const pw::Variant& sItems = pw::Variant::missing(),
                                     const pw::Variant& sKeys = pw::Variant::missing());
    pw::Ref<QoList> NewqoListEx(int32_t hwnd, const pw::Variant& arItems = pw::Variant::missing(),
                                const pw::Variant& arKeys = pw::Variant::missing());
    // A control of a bindable kind, its name split into base name and
    // index text; anything else answers the unbound wrapper.
    pw::Ref<qoControl> NewqoControl(const pw::Variant& oCtl = pw::Variant::missing());
    // A form's bindable controls; anything but a form an empty list.
    pw::Ref<qoForm> NewqoForm(const pw::Variant& oForm = pw::Variant::missing());
    // With neither field given, a condition with nothing set; otherwise an
    // omitted field is the empty text.
    pw::Ref<keelbase::Condition> NewCondition(const pw::Variant& sField = pw::Variant::missing(),
                                              const pw::Variant& sFieldInDB = pw::Variant::missing(),
                                              int32_t lOperator = 0, const pw::Variant& vValue = pw::Variant::missing(),
                                              int32_t lDataType = 0, bool blNeedEncrypt = false,
                                              const QString& sViewName = {});
    // Field, database field, data type and flag from the property descriptor.
    pw::Ref<keelbase::Condition> NewConditionEx(const pw::Variant& oProp, int32_t lOperator,
                                                const pw::Variant& vValue = pw::Variant::missing(),
                                                const QString& sViewName = {});
    // A literal condition: the client's own SQL text.
    pw::Ref<keelbase::Condition> NewConditionFrClause(const QString& sClause);
    pw::Ref<keelbase::Clause> NewClause(int32_t lClauseType, int32_t lDefaultUseFor = 2,
                                        const pw::Variant& sUseForRs = pw::Variant::missing(),
                                        const pw::Variant& sUseForDB = pw::Variant::missing());
    pw::Ref<ConditionClause> NewConditionClause();
    pw::Ref<UpdateSeed> NewUpdateSeed();
    // A root node over sSQL, the text untrimmed.
    pw::Ref<ADOShape> NewADOShape(const QString& sSQL);
    pw::Ref<ADOShape> CADOShape(const pw::Variant& o);
    pw::Ref<ADOShapes> CADOShapes(const pw::Variant& o);
    bool IsADOShape(const pw::Variant& o);
    bool IsADOShapes(const pw::Variant& o);
    // Errors of the initialiser (91 without a property where one is needed)
    // reach the caller.
    pw::Ref<AggregateSeed> NewAggregateSeed(const pw::Variant& oProp, int32_t lSetting = 2,
                                            const pw::Variant& vDefaultValue = pw::Variant::missing(),
                                            const pw::Variant& sViewName = pw::Variant::missing());
    pw::Ref<ListValueSeed> NewListValueSeed(const pw::Variant& oProp, int32_t lSetting = 0,
                                            const pw::Variant& sViewName = pw::Variant::missing());
    pw::Ref<AggregateSeed> CAggregateSeed(const pw::Variant& o);
    pw::Ref<ListValueSeed> CListValueSeed(const pw::Variant& o);
    bool IsAggregateSeed(const pw::Variant& o);
    bool IsListValueSeed(const pw::Variant& o);
    pw::Ref<UpdateSeed> CUpdateSeed(const pw::Variant& o);
    bool IsUpdateSeed(const pw::Variant& o);
    // With neither field given, a bare key; otherwise an omitted field is the empty text.
    pw::Ref<keelbase::Sort> NewSort(const pw::Variant& sField = pw::Variant::missing(),
                                    const pw::Variant& sFieldInDB = pw::Variant::missing(), int32_t SortType = 1,
                                    const pw::Variant& sViewName = pw::Variant::missing());
    // A literal key: the client's own SQL text.
    pw::Ref<keelbase::Sort> NewSortFrClause(const QString& sClause);
    pw::Ref<keelbase::Sort> NewSortEx(const pw::Variant& oProp, int32_t SortType = 1,
                                      const pw::Variant& sViewName = pw::Variant::missing());
    pw::Ref<SortClause> NewSortClause();
    pw::Ref<keelbase::Sort> CSort(const pw::Variant& o);
    pw::Ref<SortClause> CSortClause(const pw::Variant& o);
    bool IsSort(const pw::Variant& o);
    bool IsSortClause(const pw::Variant& o);
    pw::Ref<ConditionClause> CConditionClause(const pw::Variant& o);
    bool IsConditionClause(const pw::Variant& o);
    pw::Ref<keelbase::Clause> CClause(const pw::Variant& o);
    pw::Ref<keelbase::Condition> CCondition(const pw::Variant& o);
    bool IsClause(const pw::Variant& o);
    bool IsCondition(const pw::Variant& o);

    // Result sets over a record set the client holds, and the null set.
    pw::Ref<keelbase::Datas> NewDatas(const pw::Variant& oClass, const pw::Variant& oRsMemory,
                                      const pw::Variant& sPrimaryKey = pw::Variant::missing(),
                                      const pw::Variant& lProps = pw::Variant::missing(),
                                      const pw::Variant& sViewName = pw::Variant::missing(),
                                      const pw::Variant& bOnFly = pw::Variant::missing());
    pw::Ref<keelbase::Datas> NewNullDatas();
    pw::Ref<keelbase::Datas> CDatas(const pw::Variant& o);
    bool IsDatas(const pw::Variant& o);
    // A select query seed; oTableOn (a table descriptor) is required: 91
    // without one.
    pw::Ref<GetterSeed> NewGetterSeed(const pw::Variant& oClass, const pw::Variant& oReadTo = pw::Variant::missing(),
                                      const pw::Variant& lProps = pw::Variant::missing(),
                                      const pw::Variant& vCondition = pw::Variant::missing(),
                                      const pw::Variant& vSort = pw::Variant::missing(),
                                      const pw::Variant& sViewName = pw::Variant::missing(),
                                      const pw::Variant& oTableOn = pw::Variant::missing(),
                                      const pw::Variant& DISTINCT = pw::Variant::missing(),
                                      const pw::Variant& TopN = pw::Variant::missing(),
                                      const pw::Variant& PERCENT = pw::Variant::missing());
    pw::Ref<GetterSeeds> NewGetterSeeds();
    pw::Ref<GetterSeed> CGetterSeed(const pw::Variant& o);
    pw::Ref<GetterSeeds> CGetterSeeds(const pw::Variant& o);
    bool IsGetterSeed(const pw::Variant& o);
    bool IsGetterSeeds(const pw::Variant& o);

    // Statements, operations and databases.
    pw::Ref<keelbase::SQL> NewSQL(const QString& sSQL);
    // A text becomes a new statement, a SQL object the statement itself;
    // anything else leaves the operation without one, which no database runs.
    pw::Ref<DBOperation> NewDBOperation(const pw::Variant& vSQL);
    pw::Ref<DBOperations> NewDBOperations();
    pw::Ref<DBOperateResult> NewDBOperateResult();
    pw::Ref<keelbase::SQL> CSQL(const pw::Variant& o);
    pw::Ref<DBOperation> CDBOperation(const pw::Variant& o);
    pw::Ref<DBOperations> CDBOperations(const pw::Variant& o);
    pw::Ref<DBOperateResult> CDBOperateResult(const pw::Variant& o);
    bool IsSQL(const pw::Variant& o);
    bool IsDBOperation(const pw::Variant& o);
    bool IsDBOperations(const pw::Variant& o);
    bool IsDBOperateResult(const pw::Variant& o);
    // A database file (SQLite) and a database server (PostgreSQL).
    pw::Ref<pw::IDataBase> NewAccess(const QString& sKey, const QString& sFile, const QString& sPwd = {});
    pw::Ref<pw::IDataBase> NewSQLServer2000(const QString& sKey, const QString& sServer, const QString& sDataBase,
                                            const QString& sUser = {}, const QString& sPwd = {});

    pw::Ref<keelbase::ErrInfo> NullErrInfo();
    pw::Ref<ErrInfos> NullErrInfos();
    pw::Ref<Result> NullResult();

    // Tests: true when the value holds a live object of the class.
    bool IsErrInfo(const pw::Variant& o);
    bool IsErrInfos(const pw::Variant& o);
    bool IsResult(const pw::Variant& o);
    bool IsPropBag(const pw::Variant& o);
    bool IsDataBase(const pw::Variant& o);
    bool IsDataBases(const pw::Variant& o);
    bool IsData(const pw::Variant& o);
    bool IsqoCaption(const pw::Variant& o);
    bool IsqoProp(const pw::Variant& o);
    bool IsqoProps(const pw::Variant& o);
    bool IsqoTable(const pw::Variant& o);
    bool IsqoTables(const pw::Variant& o);
    bool IsqoComboBox(const pw::Variant& o);
    bool IsqoControl(const pw::Variant& o);
    bool IsqoControls(const pw::Variant& o);
    bool IsqoForm(const pw::Variant& o);
    bool IsQoList(const pw::Variant& o);

    // The thread's static objects.
    pw::Ref<ArrFuncsStatic> ArrFuncs();
    pw::Ref<ClassStatic> Class();
    pw::Ref<keelbase::ClassLoader> ClassLoader();
    pw::Ref<DataBaseStatic> DataBase();
    pw::Ref<keelbase::Util> Util();
    pw::Ref<DelegatorStatic> Delegator();
    pw::Ref<ErrInfoStatic> ErrInfo();
    pw::Ref<FlagsOperatorStatic> FlagsOperator();
    pw::Ref<keelbase::HTTPContext> HTTPContext();
    pw::Ref<HookedObjectStatic> HookedObject();
    pw::Ref<LanguageStatic> Language();
    pw::Ref<StreamSerializerStatic> StreamSerializer();
    pw::Ref<UsableStatic> Useable();
    pw::Ref<VarTypeStatic> VarType();
    pw::Ref<VersionStatic> Version();
    pw::Ref<XmlSerializerStatic> XmlSerializer();
    pw::Ref<qoPropStatic> qoProp();
    pw::Ref<qoTableStatic> qoTable();
    // The condition and sort families' static classes (the classes
    // themselves are keelbase::Condition and keelbase::Sort).
    pw::Ref<ConditionStatic> Condition();
    pw::Ref<SortStatic> Sort();
    // The record-set helpers and the Nothing-safe front of data objects.
    pw::Ref<RecordsetStatic> Recordset();
    pw::Ref<DataStatic> data();
    pw::Ref<DatasStatic> Datas();

    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }
    pw::Ref<pw::Object> Classes() override { return {}; }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
