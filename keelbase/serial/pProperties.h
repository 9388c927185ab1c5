#pragma once
// The XML serializer's property store: the properties of one "Object"
// element, each a child element whose tag names the value's kind, whose
// "name" is the property name and whose text is the value. Dotted names
// go into "struct" elements, arrays, ArrayList, Hashtable and
// DictionaryEntry values into container elements whose items are
// properties again. Library-internal.
//
// Writing raises for a value it cannot write. Reading never raises: what
// cannot be read gives the default, a fallback value, or leaves the value
// as it was.

#include "interfaces/Persistence.h"
#include "keelbase/core/Api.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/XmlDocument.h"

#include <QHash>

#include <vector>

namespace keelbase {

class XmlSerializerStatic;

// One Serialize or Deserialize call: its document and identity table.
struct XmlCall {
    XmlSerializerStatic* serializer = nullptr;
    xml::Element* root = nullptr;
    const SerialAllowList* allow = nullptr;
    int depth = 0;
    // Writing: object identity to id; the objects are held so that no
    // address is reused during the call.
    QHash<const pw::Object*, QString> idOf;
    std::vector<pw::Ref<pw::Object>> held;
    // Reading: id text to object, and the first "Object" element of each id.
    QHash<QString, pw::Ref<pw::Object>> objectOf;
    QHash<QString, const xml::Element*> elementOf;
    bool elementsIndexed = false;
};

// One level of nesting for the time of a scope; false (nothing counted)
// past the cap.
class XmlDepth {
public:
    explicit XmlDepth(XmlCall& call);
    ~XmlDepth()
    {
        if (entered_) --call_.depth;
    }
    XmlDepth(const XmlDepth&) = delete;
    XmlDepth& operator=(const XmlDepth&) = delete;
    bool entered() const { return entered_; }

private:
    XmlCall& call_;
    bool entered_;
};

// Raises the error again, with label as its source when its source was
// "QoSerializationLib".
[[noreturn]] void rethrowLabelled(const pw::Error& e, const QString& label);

class KEELBASE_API pProperties : public virtual pw::IProperties {
public:
    // Binds the store; element may be nullptr (every read gives its default).
    void fInit(XmlCall* call, xml::Element* element);

    pw::Variant ReadProperty(const QString& name, const pw::Variant& vDefault) override;
    bool WriteProperty(const QString& name, pw::Variant& value) override;
    int32_t Count() override { return 0; }
    bool Contains(const pw::Variant&) override { return false; }

    pw::Variant Load(const QString& name, const pw::Variant& vDefault = pw::Variant::missing());
    bool Store(const QString& name, const pw::Variant& value);

    // The reader of one element by its tag, with no name look-up; false
    // (value untouched) when the element cannot be read.
    bool pReadElement(const xml::Element& item, pw::Variant& value);

private:
    bool pStoreProperty(xml::Element& element, const QString& name, const pw::Variant& value);
    bool pStoreStructMember(xml::Element& element, const QString& name, const pw::Variant& value);
    bool pStoreArray(xml::Element& element, const QString& name, const pw::Variant& value);
    bool pStoreArrayList(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value);
    bool pStoreHashtable(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value);
    bool pStoreDictionaryEntry(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value);
    bool pStoreRecordset(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value);

    void pLoadProperty(const xml::Element* element, const QString& name, pw::Variant& value,
                       const pw::Variant& vDefault);
    void pLoadStructMember(const xml::Element* element, const QString& name, pw::Variant& value);
    bool pLoadArray(pw::Variant& value, const xml::Element& element);
    bool pLoadArrayList(pw::Variant& value, const xml::Element& element);
    bool pLoadHashtable(pw::Variant& value, const xml::Element& element);
    bool pLoadDictionaryEntry(pw::Variant& value, const xml::Element& element);
    bool pLoadRecordset(pw::Variant& value, const xml::Element& element);

    XmlCall* call_ = nullptr;
    xml::Element* element_ = nullptr;
};

}  // namespace keelbase
