#pragma once
// Kind tests on tagged values. Holds no state; one instance per thread,
// handed out by Lib.VarType. No member raises, whatever the value.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

namespace keelbase {

class KEELBASE_API VarTypeStatic : public StaticClass {
public:
    VarTypeStatic() : StaticClass("VarType") {}

    // The kind code; object references keep their own kind (9, or 13 without
    // a dispatch interface), whatever their default member returns.
    int32_t VarType(pw::Variant& VarName);
    int32_t ArrayType(pw::Variant& VarName);
    bool IsArray(pw::Variant& VarName);
    bool IsBoolean(pw::Variant& VarName);
    bool IsBooleanEx(pw::Variant& VarName);
    bool IsByte(pw::Variant& VarName);
    bool IsCurrency(pw::Variant& VarName);
    bool IsDataObject(pw::Variant& VarName);
    bool IsDecimal(pw::Variant& VarName);
    bool IsDouble(pw::Variant& VarName);
    bool IsEmpty(pw::Variant& VarName);
    bool IsError(pw::Variant& VarName);
    bool IsInteger(pw::Variant& VarName);
    bool IsLong(pw::Variant& VarName);
    bool IsNull(pw::Variant& VarName);
    bool IsObject(pw::Variant& VarName);
    bool IsSingle(pw::Variant& VarName);
    bool IsString(pw::Variant& VarName);
    bool IsUserDefinedType(pw::Variant& VarName);
    bool IsVariant(pw::Variant& VarName);
    bool IsMissing(pw::Variant& VarName);
    bool IsDate(pw::Variant& VarName);
    bool IsNumeric(pw::Variant& VarName);
    bool IsNumericEx(pw::Variant& VarName);
    bool IsInt(pw::Variant& VarName);
    bool IsIntEx(pw::Variant& VarName);
    bool IsFloat(pw::Variant& VarName);
    bool IsFloatEx(pw::Variant& VarName);
    bool IsNothing(pw::Variant& VarName);
    bool IsNullString(const QString& s);
};

}  // namespace keelbase
