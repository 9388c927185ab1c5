#pragma once
// The XML serializer: a graph of IXMLPersistence objects to one XML
// document and back. The document is the declaration, the root
// "XmlSerializer" (version "1.0") and one "Object" element per distinct
// object, in the order objects are first reached; an object's properties
// are its element's children (pProperties). Objects are named "id1",
// "id2", ... in that order, so sharing and cycles survive and the same
// graph always gives the same text.
//
// Reading takes document text only (a source not starting with "<" is
// refused; files only through DeserializeFile), never loads anything the
// document names, and creates objects only of the classes the caller's
// allow-list names. Each call keeps its document and identity table to
// itself, so a call made from inside an object's ReadProperties or
// WriteProperties runs on its own. One instance per thread
// (Lib.XmlSerializer).

#include "interfaces/Persistence.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/serial/SerialAllowList.h"

namespace keelbase {

namespace xml {
struct Element;
}
struct XmlCall;

enum xopErrors : int32_t {
    errMSXMLerror = int32_t(0x800403E9u),
    errNoPeristentData = int32_t(0x800403EAu),
    errUnknownType = int32_t(0x800403EBu),
    errNoMultiDimArraysSupported = int32_t(0x800403ECu),
};

class KEELBASE_API XmlSerializerStatic : public StaticClass {
public:
    // Nesting of objects, containers and dotted names, written or read.
    static constexpr int kMaxDepth = 250;
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    XmlSerializerStatic() : StaticClass("XmlSerializer") {}

    // The root read from the text. DeserializeTo, when given, must be an
    // object reference: Nothing receives the new root, an IXMLPersistence
    // object is filled whatever the stored class name says, anything else
    // raises errUnknownType. A text that does not parse raises
    // errMSXMLerror; a root that cannot be made raises 91.
    pw::Ref<pw::Object> Deserialize(const QString& XMLSource, pw::Variant& DeserializeTo,
                                    const SerialAllowList* allow = nullptr);
    pw::Ref<pw::Object> Deserialize(const QString& XMLSource, const SerialAllowList* allow = nullptr);
    // The same from a local regular file of at most 64 MiB (no address, no
    // folder, FIFO or device), its encoding taken from its byte-order mark
    // or declaration.
    pw::Ref<pw::Object> DeserializeFile(const QString& sPath, pw::Variant& DeserializeTo,
                                        const SerialAllowList* allow = nullptr);
    // The document text. With sFile (a path), exactly its UTF-8 is also
    // saved there atomically; a failed save raises and returns no text.
    QString Serialize(const pw::Ref<pw::IXMLPersistence>& RootObject,
                      const pw::Variant& sFile = pw::Variant::missing());

    // Library-internal, for the property store during a call.
    QString fSerializeObject(XmlCall& call, const pw::Ref<pw::IXMLPersistence>& o);
    // target: nullptr when none is given.
    pw::Ref<pw::Object> fDeserializeObject(XmlCall& call, const QString& id, pw::Variant* target);

    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<pw::Object> readDocument(const xml::Element& root, pw::Variant& DeserializeTo,
                                     const SerialAllowList* allow);
};

}  // namespace keelbase
