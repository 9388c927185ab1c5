#pragma once
// The check procedures of the validation rules: the four text tests, the
// identity-number check, and the per-thread table of the 13 procedures with
// their exact messages. Every procedure is a typed callable; the rule
// classes call their entry directly with the argument list of its row.

#include "checkpost/Api.h"
#include "platform/Variant.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace checkpost {

// The text tests shared with Global.
CHECKPOST_API bool IsShortDay(const QString& s);
CHECKPOST_API bool IsShortTime(const QString& s);
CHECKPOST_API bool IsNumeric(const QString& s);
CHECKPOST_API bool IsInt(const QString& s);

// The names of the set bits of flags from the lowest up to the highest set
// bit, joined without separator; names is a comma-separated list, and
// without one the bit values stand for the names. 0 gives one empty name.
CHECKPOST_API QString FlagNames(int32_t flags, const QString& names = {});

// The identity-number check: -1 valid; 1 no region code; 2 a 15-character
// number off its pattern; 3 a wrong check character; 4 an 18-character
// number off its pattern or born after today; 5 another length.
CHECKPOST_API int32_t pCheckPastIDCard(const QString& number);
// The birth date a number of 15 or 18 characters holds; nullopt otherwise.
CHECKPOST_API std::optional<QDate> BirthdayFromIDNumber(const QString& number);
// Today's date as the checks see it on this thread; a set date stands in
// for the clock (tests), an invalid one gives the clock back.
CHECKPOST_API QDate checkToday();
CHECKPOST_API void setCheckToday(QDate date);

// The argument lists of the procedures. The first four are the not-flag,
// the value, the result (true when the value passes the plain test) and the
// message, which is always written in the wording that fits the not-flag.
using PlainCheck = std::function<void(bool notOperation, const QString& value, bool& result, QString& message)>;
// Data type, minimum, maximum, range limit.
using RangeCheck = std::function<void(bool notOperation, const QString& value, bool& result, QString& message,
                                      int32_t dataType, const pw::Variant& minimum, const pw::Variant& maximum,
                                      int32_t rangeLimit)>;
// The mask, the birthday or the finite list.
using TextCheck = std::function<void(bool notOperation, const QString& value, bool& result, QString& message,
                                     const QString& parameter)>;
// Minimum length, maximum length, range limit.
using LengthCheck = std::function<void(bool notOperation, const QString& value, bool& result, QString& message,
                                       int32_t minimum, int32_t maximum, int32_t rangeLimit)>;
using DataTypeCheck = std::function<void(bool notOperation, const QString& value, bool& result, QString& message,
                                         int32_t dataType)>;
// The value comparison reads no element value.
using ValueCompareCheck = std::function<void(
    bool notOperation, bool& result, QString& message, int32_t dataType, const pw::Variant& valueA,
    const pw::Variant& valueB, const QString& aliasA, const QString& aliasB, int32_t expected,
    const pw::Variant& differenceLimit, int32_t limitRelation, int32_t interval)>;

using CheckProc = std::variant<PlainCheck, RangeCheck, TextCheck, LengthCheck, DataTypeCheck>;

// The indexes of the replaceable entries.
enum qoSysValidateFunctionEnum : int32_t {
    qoSVFuncNotNull = 0,
    qoSVFuncZope = 1,
    qoSVFuncRange = 2,
    qoSVFuncPWZ = 3,
    qoSVFuncPhone = 4,
    qoSVFuncMPhone = 5,
    qoSVFuncMask = 6,
    qoSVFuncLength = 7,
    qoSVFuncIDCard = 8,
    qoSVFuncFinite = 9,
    qoSVFuncEmail = 10,
    qoSVFuncDataType = 11,
};

// The table of this thread, filled with the defaults on first use.
struct ValidateProcs {
    std::array<CheckProc, 12> procs;
    ValueCompareCheck valueCompare;  // entry 12, not replaceable
};
CHECKPOST_API ValidateProcs& validateProcs();

// Replaces entry index (0 to 11) on this thread. An index out of range, an
// empty callable or one of another argument list changes nothing (false).
CHECKPOST_API bool SetNormalValidateProc(int32_t index, const CheckProc& proc);

// The defaults.
CHECKPOST_API void SysValidateNotNull(bool notOperation, const QString& value, bool& result, QString& message);
CHECKPOST_API void SysValidateZope(bool notOperation, const QString& value, bool& result, QString& message);
CHECKPOST_API void SysValidatePWZ(bool notOperation, const QString& value, bool& result, QString& message);
CHECKPOST_API void SysValidatePhone(bool notOperation, const QString& value, bool& result, QString& message);
CHECKPOST_API void SysValidateMPhone(bool notOperation, const QString& value, bool& result, QString& message);
CHECKPOST_API void SysValidateEmail(bool notOperation, const QString& value, bool& result, QString& message);
CHECKPOST_API void SysValidateMask(bool notOperation, const QString& value, bool& result, QString& message,
                                   const QString& mask);
CHECKPOST_API void SysValidateFinite(bool notOperation, const QString& value, bool& result, QString& message,
                                     const QString& list);
CHECKPOST_API void SysValidateIDCard(bool notOperation, const QString& value, bool& result, QString& message,
                                     const QString& birthday);
CHECKPOST_API void SysValidateDataType(bool notOperation, const QString& value, bool& result, QString& message,
                                       int32_t dataType);
CHECKPOST_API void SysValidateLength(bool notOperation, const QString& value, bool& result, QString& message,
                                     int32_t minimum, int32_t maximum, int32_t rangeLimit);
CHECKPOST_API void SysValidateRange(bool notOperation, const QString& value, bool& result, QString& message,
                                    int32_t dataType, const pw::Variant& minimum, const pw::Variant& maximum,
                                    int32_t rangeLimit);
CHECKPOST_API void SysValidateValueCompare(bool notOperation, bool& result, QString& message, int32_t dataType,
                                           const pw::Variant& valueA, const pw::Variant& valueB,
                                           const QString& aliasA, const QString& aliasB, int32_t expected,
                                           const pw::Variant& differenceLimit, int32_t limitRelation,
                                           int32_t interval);

}  // namespace checkpost
