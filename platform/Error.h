#pragma once
// Numbered errors: the one exception type of the system, and the published
// result codes that callers compare against.

#include <QString>
#include <cstdint>
#include <exception>
#include <string>
#include "platform/Api.h"

namespace pw {

// Result codes. Object errors are numbered from kObjectErrorBase upward.
inline constexpr int32_t kObjectErrorBase = static_cast<int32_t>(0x80040000u);
inline constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t DISP_E_MEMBERNOTFOUND = static_cast<int32_t>(0x80020003u);
inline constexpr int32_t DISP_E_NONAMEDARGS = static_cast<int32_t>(0x80020007u);
inline constexpr int32_t DISP_E_EXCEPTION = static_cast<int32_t>(0x80020009u);
inline constexpr int32_t DISP_E_PARAMNOTFOUND = static_cast<int32_t>(0x80020004u);

// Run-time error numbers that the value and call layers raise.
namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kDivisionByZero = 11;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr int32_t kInvalidUseOfNull = 94;
inline constexpr int32_t kInvalidFileFormat = 321;
inline constexpr int32_t kCannotCreateObject = 429;
inline constexpr int32_t kMemberNotFound = 438;
inline constexpr int32_t kInvalidPropertyValue = 380;
inline constexpr int32_t kWrongArgumentCount = 450;
}  // namespace err

class PW_PLATFORM_API Error : public std::exception {
public:
    Error(int32_t number, QString source, QString description);

    int32_t number() const noexcept { return number_; }
    const QString& source() const noexcept { return source_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int32_t number_;
    QString source_;
    QString description_;
    std::string what_;
};

// The standard text of a run-time error number ("" when it has none).
PW_PLATFORM_API QString standardErrorText(int32_t number);

// Raises a numbered error; an empty description takes the standard text.
[[noreturn]] PW_PLATFORM_API void raise(int32_t number, const QString& source = {}, const QString& description = {});

}  // namespace pw
