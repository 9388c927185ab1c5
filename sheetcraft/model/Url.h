#pragma once
// A location: a source type and a text. Stored values of files inside the
// provider's folders are relative to them; in memory they are local paths.
//
// The path rule, the one every stored path of a page follows (locations,
// the texts' rich-text paths): storedPath and livePath below, with the
// folder each use picks. Writing in File mode strips a leading UsersPath
// (File) or Autopath (AutoFile) from the cleaned value and writes the rest
// with "\" separators. Reading joins a relative value to its folder (File
// mode: UsersPath or Autopath; Storage mode: the package file's folder,
// unless the value is a whole number or begins with "{", an item key). A
// value that would leave its folder is kept as stored and so names no
// file. Absolute values (holding ":" or starting with a separator) pass
// unchanged both ways. The provider's folders are normalised once, so any
// form of the root gives the same stored texts.
//
// A stored value that reading changed is remembered with the path it gave:
// while the value is still that path and the stored text still reads to it,
// writing gives back the text exactly as it was read ("sub/x.png" stays
// "sub/x.png", not "sub\x.png"). A value the author changed is written in
// the form above.

#include "interfaces/Persistence.h"
#include "platform/Error.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

class DataProvider;

// A stored path as read and the live path it gave (library-internal).
struct PathAsRead {
    QString stored, live;

    // Remembers the pair only when reading changed the text.
    void remember(const QString& storedText, const QString& livePath);
    // The text to write for value: the stored text as read while value is
    // still what it gave and liveOf(stored) still gives it; else fresh().
    template <class LiveOf, class Fresh>
    QString written(const QString& value, LiveOf liveOf, Fresh fresh) const
    {
        if (!stored.isNull() && value == live) try {
                if (liveOf(stored) == value) return stored;
            } catch (const pw::Error&) {
            }
        return fresh();
    }
};

// The path rule (library-internal). folder is a clean absolute local path
// ending in "/" (a provider's folder), or empty for none.
// The stored form of a live path: under folder, the rest after it with "\"
// separators; anything else unchanged.
QString storedPath(const QString& live, const QString& folder);
// The live path of a stored value: a relative value joined to folder, or
// the value unchanged when it is absolute, would leave the folder or there
// is no folder.
QString livePath(const QString& stored, const QString& folder);

class SHEETCRAFT_API Url : public virtual pw::IStreamPersistence2 {
public:
    Url();
    explicit Url(LibraryRegistered);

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
    PathAsRead asRead_;
};

// The provider handed to a reader or writer, else the process-wide one
// (library-internal).
pw::Ref<DataProvider> providerOf(const pw::Variant& vAnyArg);
// Absolute: a drive, a scheme or a leading separator (library-internal).
bool isAbsoluteLocation(const QString& value);
// Names a file here: only a local absolute path. A value that stayed
// relative, a drive path or any other text holding ":" names none, and
// nothing resolves it against the working folder (library-internal).
bool namesLocalFile(const QString& value);

// The stored form of a live value and back, for the provider given
// (library-internal).
QString storedLocation(const QString& value, int32_t sourceType, DataProvider& provider);
QString liveLocation(const QString& stored, int32_t sourceType, DataProvider& provider);

}  // namespace sheetcraft
