#pragma once
// The data interfaces: a database connection and a business object that
// moves its values to and from record sets, grids and bound forms.

#include "interfaces/ObjectProtocol.h"
#include "platform/Api.h"

namespace keelbase {
class qoProps;
class qoTables;
}  // namespace keelbase

namespace pw {

class PW_PLATFORM_API IDataBase : public virtual Object {
public:
    static constexpr const char* kIID = "{D56ABF68-9055-4B72-81C3-83DF33F8EB0F}";
    virtual QString Key() = 0;
    virtual QString Server() = 0;
    virtual void LetServer(const QString& value) = 0;
    virtual QString File() = 0;
    virtual void LetFile(const QString& value) = 0;
    virtual QString DataBase() = 0;
    virtual void LetDataBase(const QString& value) = 0;
    virtual QString User() = 0;
    virtual void LetUser(const QString& value) = 0;
    virtual QString PassWord() = 0;
    virtual void LetPassWord(const QString& value) = 0;
    virtual int32_t Category() = 0;  // 0 Access file, 1 SQL Server
    virtual int32_t Mode() = 0;
    virtual Ref<Object> Connection() = 0;
    virtual bool TestIt() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsActivate() = 0;
    virtual bool BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    virtual bool Execute(const Ref<Object>& oDbOperations) = 0;
};

// No class of the system implements IData; the data layer calls it. Only the
// members that are called are declared.
class PW_PLATFORM_API IData : public virtual Object {
public:
    static constexpr const char* kIID = "{2B284986-4D47-45EA-A1BA-72CD9FD6B5F2}";
    virtual Variant GetValue(int32_t lProp) = 0;
    virtual void LetValue(int32_t lProp, const Variant& Newval) = 0;
    virtual Variant GetValues(int32_t lProps) = 0;
    virtual bool ReadFromVsGd(const Ref<Object>& vsGd, int32_t lProps, const QString& sViewName, int32_t lAbsPos) = 0;
    virtual bool WriteToVsGd(const Ref<Object>& vsGd, int32_t lProps, const QString& sViewName, int32_t lAbsPos) = 0;
    virtual bool ReadFromRs(const Ref<Object>& Rs, int32_t lProps, const QString& sViewName, int32_t lAbsPos,
                            bool bIsOnFly) = 0;
    virtual bool WriteToRs(const Ref<Object>& Rs, int32_t lProps, const QString& sViewName, int32_t lAbsPos,
                           bool bIsOnFly) = 0;
    virtual bool ReadFromQoForm(const Ref<Object>& frm, int32_t lProps, const QString& sViewName) = 0;
    virtual bool WriteToQoForm(const Ref<Object>& frm, int32_t lProps, const QString& sViewName) = 0;
    virtual Ref<Object> GetUpdateSeed(int32_t lProps, const QString& sViewName) = 0;
};

// The class-level object of a data class (IClass.Host), implemented only by
// data libraries; the data layer calls it. Only the members the data layer
// calls are declared.
class PW_PLATFORM_API IClassHost : public virtual Object {
public:
    static constexpr const char* kIID = "{8A41D3F0-2C6E-4B59-9E17-6D0F3A8B2C94}";
    // The class's property list.
    virtual Ref<keelbase::qoProps> Props() = 0;
    // The list-value item of one property flag.
    virtual Ref<Object> NewListValueSeed(int32_t lProp, int32_t lSetting, const QString& sViewName) = 0;
    // The SELECT text of a query node; empty when no query can be made. TopN,
    // the condition, the sort and the table index come by reference, so the
    // host may change them.
    virtual QString GetSelectSQL(bool DISTINCT, Variant& TopN, bool PERCENT, int32_t lProps, const Variant& omitted1,
                                 Variant& vCondition, const Variant& omitted2, Variant& vSort, const QString& sViewName,
                                 Variant& tableIndex) = 0;
    // Fills oData from the record set's current row; the answer is not used.
    virtual Variant ReadDataFromRs(const Ref<IData>& oData, const Ref<Object>& rs, int32_t lProps,
                                   const QString& sViewName, int32_t reserved1, int32_t reserved2) = 0;
};

// What a data library's host (ILib.Host) answers for its tables.
class PW_PLATFORM_API ITablesHost : public virtual Object {
public:
    static constexpr const char* kIID = "{C37B9E12-5A08-4D6F-8B21-0E4F6A9D7C35}";
    virtual Ref<keelbase::qoTables> AllTables() = 0;
};

}  // namespace pw
