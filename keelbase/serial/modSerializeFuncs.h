#pragma once
// Helpers shared by the property bags and the serializers.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/serial/SerialAllowList.h"
#include "platform/SystemStream.h"

namespace keelbase::modSerializeFuncs {

// The type code both bags store: 9 for any object (Nothing included),
// otherwise the value's kind (arrays 0x2000 plus the element kind).
KEELBASE_API uint16_t TypeCodeOf(const pw::Variant& value);

// The stream's whole content as a byte array from index 0; never sized for
// Nothing or an empty stream.
KEELBASE_API pw::Variant StreamToByteArray(const pw::Ref<pw::SystemStream>& stream);
// Copies the stream's content into bytes at index position. An array
// without storage (or Empty) is sized 0 to position + length - 1; a
// position outside the array, or an array too short for the content,
// copies nothing. Nothing is reported.
KEELBASE_API void StreamIntoByteArray(const pw::Ref<pw::SystemStream>& stream, pw::Variant& bytes, int32_t position);

// What the library's own value classes may create when they read
// themselves: the value classes and keyed lists of this library.
KEELBASE_API const SerialAllowList& coreValueClasses();

// The object of a stored "Library.Class" name, made by the registered
// library (letter case ignored) with the class part, then the whole name.
// Nothing when the name is not on the allow-list (no list: never), when no
// library is registered or the name has no dot, and when making it raises
// a numbered error.
KEELBASE_API pw::Ref<pw::Object> CreateObjectByName(const QString& name, const SerialAllowList* allow = nullptr);
// What a library's NewInstance calls to make one class.
using ClassMaker = pw::Ref<pw::Object> (*)();
// A library whose NewInstance makes each class by a plain function hands
// the function out, so that a reader of many objects calls it directly.
class KEELBASE_API ClassMakers {
public:
    virtual ~ClassMakers() = default;
    // What NewInstance(sClassName) calls; nullptr when it makes nothing.
    virtual ClassMaker MakerOf(const QString& sClassName) = 0;
};
// CreateObjectByName in two steps, so that a reader finds each distinct
// name once and makes many objects of it: the library and class part of a
// name (lib Nothing when the name is refused or names no library), then
// the object.
struct KEELBASE_API ClassByName {
    pw::Ref<pw::ILib> lib;
    QString className;  // the part after the last dot
    QString name;       // the whole name
    // The library's maker for the name, when it hands one out: the objects
    // are then made without a second lookup by name.
    ClassMaker make = nullptr;
};
KEELBASE_API ClassByName FindClassByName(const QString& name, const SerialAllowList* allow);
KEELBASE_API pw::Ref<pw::Object> CreateObjectOf(const ClassByName& found);
// The registered library named by the text before the last dot; name keeps
// the class part. Nothing when the registry is empty or there is no dot.
KEELBASE_API pw::Ref<pw::ILib> FindLibraryOf(QString& name);
KEELBASE_API void SetVariant(pw::Variant& target, const pw::Variant& value);

// The argument errors of the bags: 5 for a refused argument, 9 for an index
// out of range. The description is the message, then the parameter name
// (and the value given) on lines of their own.
inline constexpr int32_t kArgumentError = pw::err::kInvalidCall;
inline constexpr int32_t kArgumentOutOfRange = pw::err::kSubscriptOutOfRange;
[[noreturn]] KEELBASE_API void raiseArgumentError(const QString& source, const QString& message,
                                                  const QString& paramName);
[[noreturn]] KEELBASE_API void raiseArgumentOutOfRange(const QString& source, const QString& message,
                                                       const QString& paramName, const pw::Variant& actualValue);

}  // namespace keelbase::modSerializeFuncs
