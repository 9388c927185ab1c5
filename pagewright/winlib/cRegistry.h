#pragma once
// The program's registry class: pointed at a hive, a key path and a value
// name, it tests, creates and deletes keys, reads and writes values with
// their registry types and lists values and subkeys, over the per-user
// settings store (platform/desktop/Settings.h). On top of that it registers
// file associations.
//
// Errors are raised with the source "pagewright.cRegistry". A value that
// cannot be read is no error: Value answers Default.

#include <QString>
#include <cstdint>
#include "platform/Variant.h"

namespace pagewright {

inline constexpr int32_t REG_SZ = 1;
inline constexpr int32_t REG_EXPAND_SZ = 2;
inline constexpr int32_t REG_BINARY = 3;
inline constexpr int32_t REG_DWORD = 4;
inline constexpr int32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr int32_t REG_MULTI_SZ = 7;

inline constexpr int32_t HKEY_CLASSES_ROOT = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t HKEY_CURRENT_USER = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);

// The registry class's error numbers (26001 … 26005 on the object-error base).
namespace regerr {
inline constexpr int32_t kKeyFailed = 26001;
inline constexpr int32_t kSetValueFailed = static_cast<int32_t>(0x800469A9u);
inline constexpr int32_t kEnumerateFailed = static_cast<int32_t>(0x800469AAu);
inline constexpr int32_t kInvalidAssociationList = static_cast<int32_t>(0x800469ACu);
inline constexpr int32_t kClassNotDefined = static_cast<int32_t>(0x800469ADu);
}  // namespace regerr

class cRegistry {
public:
    bool KeyExists() const;
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue();
    // Sets ValueType to the stored type when the value is read.
    pw::Variant Value();
    void LetValue(const pw::Variant& value);
    // The names, indexed from 1 (never sized when there are none), and their count.
    bool EnumerateValues(pw::Array& names, int32_t& count) const;
    bool EnumerateSections(pw::Array& names, int32_t& count) const;
    void CreateEXEAssociation(const QString& programPath, const QString& className, const QString& classDescription,
                              const QString& extension, const QString& openVerbText, bool print,
                              const QString& printVerbText, bool newVerb, const QString& newVerbText, bool install,
                              const QString& installVerbText, int32_t iconIndex, const QString& iconPath);
    // items: an array of (verb name, verb text, command) triples from index 0.
    void CreateAdditionalEXEAssociations(const QString& className, const pw::Variant& items);

    int32_t ValueType() const { return valueType_; }
    void LetValueType(int32_t type) { valueType_ = type; }
    int32_t ClassKey() const { return classKey_; }
    void LetClassKey(int32_t hive) { classKey_ = hive; }
    const QString& SectionKey() const { return sectionKey_; }
    void LetSectionKey(const QString& key) { sectionKey_ = key; }
    const QString& ValueKey() const { return valueKey_; }
    void LetValueKey(const QString& name) { valueKey_ = name; }
    const pw::Variant& Default() const { return default_; }
    void LetDefault(const pw::Variant& value) { default_ = value; }

private:
    // Writes the value under the classes root and again under
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes; ClassKey stays at the latter.
    void SetClassValue(const pw::Variant& value);

    int32_t classKey_ = 0;
    QString sectionKey_;
    QString valueKey_;
    pw::Variant default_;
    int32_t valueType_ = 0;
};

// Expands %name% references from the process environment; a name that is
// not set stays as written.
QString ExpandEnvironmentText(const QString& text);

}  // namespace pagewright
