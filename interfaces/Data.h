#pragma once
// The data interfaces: a database connection and a business object that
// moves its values to and from record sets, grids and bound forms.

#include "platform/Api.h"
#include "interfaces/ObjectProtocol.h"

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

}  // namespace pw
