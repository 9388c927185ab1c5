#pragma once
// The stream serializer: a root object and everything reachable from it to
// bytes and back. Serialize2/Deserialize2 keep the root as entry "0" of a
// PropBag2 and hand an extra argument to every object that persists with
// one; Serialize/Deserialize use the first-format PropBag with the entries
// "{PROGID}", "{OBJECT}" and "{DATA}". One instance per thread
// (Lib.StreamSerializer), holding that thread's library alias table.
//
// Readers raise no numbered error: anything unreadable gives Nothing. Other
// failures (out of memory, a broken invariant) are not data faults and go
// to the caller. Readers create objects only of the classes the caller's
// allow-list names.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/storage/QoStream.h"

#include <optional>

namespace keelbase {

class KEELBASE_API StreamSerializerStatic : public StaticClass {
public:
    StreamSerializerStatic() : StaticClass("StreamSerializer") {}

    void RegisterLibInfo(const QString& sName, const QString& sAliasName);

    // The PropBag contents as a Byte array, or a QoMemoryStream over them
    // when bToStream is true. sFile, when a non-empty text, is written too
    // (atomically, through the path module). Empty when the file is not
    // written or writing raises a numbered error.
    pw::Variant Serialize(const pw::Ref<pw::Object>& oRoot, const pw::Variant& sFile = pw::Variant::missing(),
                          const pw::Variant& bToStream = pw::Variant::missing());
    // From a Byte array or a stream (read whole). A target holding an object
    // of the stored class is filled in place; oDeserializeTo takes the result.
    pw::Ref<pw::Object> Deserialize(const pw::Variant& vFrom, pw::Variant& oDeserializeTo,
                                    const SerialAllowList* allow = nullptr);
    pw::Ref<pw::Object> Deserialize(const pw::Variant& vFrom, const SerialAllowList* allow = nullptr);

    // The PropBag2 contents as a Byte array, or a QoMemoryStream over them.
    // sFile, when a non-empty text, must be an absolute stored path (else
    // error 52); it is written atomically (error 75 when that fails).
    pw::Variant Serialize2(const pw::Ref<pw::Object>& oRoot, const pw::Variant& sFile = pw::Variant::missing(),
                           const pw::Variant& bToStream = pw::Variant::missing(),
                           const pw::Variant& vSpacialArg = pw::Variant::missing());
    // The PropBag2 contents as a stream that makes them as it is read: a
    // long text is encoded only when reading reaches it, so a writer that
    // passes them on a piece at a time never holds them whole. It takes the
    // objects' values as they are now; it only reads.
    pw::Ref<QoStream> Serialize2Streamed(const pw::Ref<pw::Object>& oRoot,
                                         const pw::Variant& vSpacialArg = pw::Variant::missing());
    // From a Byte array, a stream (read whole) or an absolute stored path of
    // a regular file. oDeserializeTo takes the result when given.
    pw::Ref<pw::Object> Deserialize2(const pw::Variant& vFrom, pw::Variant& oDeserializeTo,
                                     const pw::Variant& vSpacialArg = pw::Variant::missing(),
                                     const SerialAllowList* allow = nullptr);
    pw::Ref<pw::Object> Deserialize2(const pw::Variant& vFrom, const SerialAllowList* allow = nullptr);
    // The same through a window over the contents (a page item pulled a
    // run at a time), so that they are never held whole.
    pw::Ref<pw::Object> Deserialize2From(codec::ByteWindow& from, const pw::Variant& vSpacialArg,
                                         const SerialAllowList* allow);

    // "StreamSerializer.Keelbase".
    QString ToString() override;

    const pw::MemberTable* memberTable() const override;

private:
    // The root entry; nullopt when the contents hold none or do not read.
    std::optional<pw::Ref<pw::Object>> readRoot(codec::ByteWindow& from, const pw::Variant& vSpacialArg,
                                                const SerialAllowList* allow);
    std::vector<LibInfo> libInfos_;
};

}  // namespace keelbase
