#include "keelbase/core/VarTypeStatic.h"

namespace keelbase {

namespace vt = pw::vt;

namespace {
// The text tests look for "." whatever the locale: our text forms have no other.
bool hasPoint(const pw::Variant& v) { return v.toString().contains(u'.'); }
}  // namespace

int32_t VarTypeStatic::VarType(pw::Variant& VarName) { return VarName.type(); }

int32_t VarTypeStatic::ArrayType(pw::Variant& VarName) { return VarName.isArray() ? VarName.type() & 0xFF : 0; }

bool VarTypeStatic::IsArray(pw::Variant& VarName) { return VarName.isArray(); }

bool VarTypeStatic::IsBoolean(pw::Variant& VarName) { return VarType(VarName) == vt::Boolean; }

bool VarTypeStatic::IsBooleanEx(pw::Variant& VarName)
{
    if (IsBoolean(VarName)) return true;
    if (!IsString(VarName) && !IsNumericEx(VarName)) return false;
    QString s = VarName.toString().toUpper();
    return s == u"-1" || s == u"1" || s == u"0" || s == u"TRUE" || s == u"FALSE";
}

bool VarTypeStatic::IsByte(pw::Variant& VarName) { return VarType(VarName) == vt::Byte; }
bool VarTypeStatic::IsCurrency(pw::Variant& VarName) { return VarType(VarName) == vt::Currency; }
bool VarTypeStatic::IsDataObject(pw::Variant& VarName) { return VarType(VarName) == vt::Unknown; }
bool VarTypeStatic::IsDecimal(pw::Variant& VarName) { return VarType(VarName) == vt::Decimal; }
bool VarTypeStatic::IsDouble(pw::Variant& VarName) { return VarType(VarName) == vt::Double; }
bool VarTypeStatic::IsEmpty(pw::Variant& VarName) { return VarName.isEmpty(); }
bool VarTypeStatic::IsError(pw::Variant& VarName) { return VarName.isError(); }
bool VarTypeStatic::IsInteger(pw::Variant& VarName) { return VarType(VarName) == vt::Integer; }
bool VarTypeStatic::IsLong(pw::Variant& VarName) { return VarType(VarName) == vt::Long; }
bool VarTypeStatic::IsNull(pw::Variant& VarName) { return VarName.isNull(); }
bool VarTypeStatic::IsObject(pw::Variant& VarName) { return VarName.isObject(); }
bool VarTypeStatic::IsSingle(pw::Variant& VarName) { return VarType(VarName) == vt::Single; }
bool VarTypeStatic::IsString(pw::Variant& VarName) { return VarType(VarName) == vt::String; }
bool VarTypeStatic::IsUserDefinedType(pw::Variant& VarName) { return VarType(VarName) == vt::Record; }
bool VarTypeStatic::IsVariant(pw::Variant& VarName) { return VarType(VarName) == vt::Variant; }
bool VarTypeStatic::IsMissing(pw::Variant& VarName) { return VarName.isMissing(); }

bool VarTypeStatic::IsDate(pw::Variant& VarName)
{
    if (VarType(VarName) == vt::Date) return true;
    return IsString(VarName) && pw::text::parseDate(VarName.toString()).has_value();
}

bool VarTypeStatic::IsNumeric(pw::Variant& VarName)
{
    switch (VarType(VarName)) {
        case vt::Integer:
        case vt::Long:
        case vt::Single:
        case vt::Double:
        case vt::Currency:
        case vt::Decimal: return true;
        default: return false;
    }
}

bool VarTypeStatic::IsNumericEx(pw::Variant& VarName)
{
    // Empty reads as 0, so it counts, as in the platform's own test. Objects
    // are not asked for their default value: a test must never call out.
    if (VarName.isEmpty() || VarName.isNumber()) return true;
    return IsString(VarName) && pw::text::parseNumber(VarName.toString()).has_value();
}

bool VarTypeStatic::IsInt(pw::Variant& VarName) { return IsInteger(VarName) || IsLong(VarName); }

bool VarTypeStatic::IsIntEx(pw::Variant& VarName)
{
    // Singles, Doubles and Currency pass the numeric test, so one rule
    // serves them and the lenient kinds alike.
    return IsInt(VarName) || (IsNumericEx(VarName) && !hasPoint(VarName));
}

bool VarTypeStatic::IsFloat(pw::Variant& VarName)
{
    return IsSingle(VarName) || IsDouble(VarName) || IsCurrency(VarName);
}

// The strict float kinds are numeric, so the lenient test covers them.
bool VarTypeStatic::IsFloatEx(pw::Variant& VarName) { return IsNumericEx(VarName); }

bool VarTypeStatic::IsNothing(pw::Variant& VarName) { return VarName.isNothing(); }

bool VarTypeStatic::IsNullString(const QString& s) { return s.isEmpty(); }

}  // namespace keelbase
