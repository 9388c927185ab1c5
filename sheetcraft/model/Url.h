#pragma once
// A location: a source type and a text. Stored values of files inside the
// provider's folders are relative to them; in memory they are local paths.
//
// Writing in File mode strips a leading UsersPath (File) or Autopath
// (AutoFile) and writes the rest with "\" separators. Reading joins a
// relative value to its folder (File mode: UsersPath or Autopath; Storage
// mode: the package file's folder, unless the value is a whole number or
// begins with "{", an item key). A value that would leave its folder is
// kept as stored and so names no file. Absolute values (holding ":" or
// starting with a separator) pass unchanged both ways.

#include "interfaces/Persistence.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

class DataProvider;

class SHEETCRAFT_API Url : public virtual pw::IStreamPersistence2 {
public:
    Url();

    int32_t SourceType() { return sourceType_; }
    // Types 0 and 1 hold no value.
    void LetSourceType(int32_t value);
    QString value() { return value_; }
    void Letvalue(const QString& value) { value_ = value; }
    void SetValue(int32_t lSourceType, const QString& sValue);
    void Rebirth(const pw::Ref<Url>& r);
    pw::Ref<Url> Clone(bool bShallow);
    // Same type and the values equal without regard to case.
    bool Equals(const pw::Ref<Url>& B);

    // Library-internal.
    void Init(int32_t lSourceType, const QString& sValue);
    bool IsEmpty() { return sourceType_ == 0 && value_.isEmpty(); }

    // vAnyArg: the DataProvider to resolve with; the process-wide one when
    // it holds none.
    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override;
    QString ClassName() override;

    const pw::MemberTable* memberTable() const override;

private:
    int32_t sourceType_ = 0;
    QString value_;
};

// The provider handed to a reader or writer, else the process-wide one
// (library-internal).
pw::Ref<DataProvider> providerOf(const pw::Variant& vAnyArg);
// Absolute: a drive, a scheme or a leading separator (library-internal).
bool isAbsoluteLocation(const QString& value);

// The stored form of a live value and back, for the provider given
// (library-internal).
QString storedLocation(const QString& value, int32_t sourceType, DataProvider& provider);
QString liveLocation(const QString& stored, int32_t sourceType, DataProvider& provider);

}  // namespace sheetcraft
