#pragma once
// The property grid as the kinds see it. The program implements these
// interfaces over its grid control and hands an IPropList to the grid hooks
// of a kind (IWsObjectEvents); the kinds fill and read the grid only
// through them. Members are in their published slot order.

#include "platform/Object.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

// The type of a node, which gives it its editor.
enum qoPropTypeEnum : int32_t {
    qoPTString = 0,       // free text
    qoPTLabel = 1,        // read-only text
    qoPTEnum = 2,         // one of the node's enumeration entries
    qoPTBoolean = 3,      // true or false
    qoPTColor = 4,        // a colour
    qoPTStringCombo = 5,  // the grid control's editor of that name
    qoPTPicture = 6,      // the grid control's editor of that name
    qoPTFont = 7,         // a standard font value (pw::StdFont)
    qoPTButton = 16,      // no editor; a button that raises PlButtonClick
};

class IPropNodes;

// One row: name (the label a hook recognises the row by), category,
// description, type, value, enumeration entries and child rows.
class SHEETCRAFT_API IPropNode : public virtual pw::Object {
public:
    virtual void AddEnum(const pw::Variant& value, const QString& Description) = 0;
    virtual QString Category() = 0;
    virtual void LetCategory(const QString& value) = 0;
    virtual pw::Ref<IPropNodes> Children() = 0;
    virtual void ClearEnums() = 0;
    virtual QString Description() = 0;
    virtual void LetDescription(const QString& value) = 0;
    virtual QString Name() = 0;
    virtual void LetName(const QString& value) = 0;
    virtual int32_t PropType() = 0;
    virtual void LetPropType(int32_t value) = 0;
    virtual pw::Variant value() = 0;
    virtual void Letvalue(const pw::Variant& value) = 0;
    virtual void Setvalue(const pw::Variant& value) = 0;
};

// A list of rows. Index is a 0-based number or a row name (letter case
// ignored); an Index that matches nothing gives Nothing (Item) or changes
// nothing (Remove).
class SHEETCRAFT_API IPropNodes : public virtual pw::Object {
public:
    virtual void Add(const pw::Ref<IPropNode>& property) = 0;
    virtual int32_t Count() = 0;
    virtual pw::Ref<IPropNode> Item(const pw::Variant& Index) = 0;
    virtual void LetItem(const pw::Variant& Index, const pw::Ref<IPropNode>& value) = 0;
    virtual void SetItem(const pw::Variant& Index, const pw::Ref<IPropNode>& value) = 0;
    virtual void Remove(const pw::Variant& Index) = 0;
};

// The grid: its top-level rows, the object it shows by itself, and new rows
// that are not yet in it (vValue missing: no value).
class SHEETCRAFT_API IPropList : public virtual pw::Object {
public:
    virtual pw::Ref<IPropNodes> Properties() = 0;
    virtual void SelectObject(const pw::Ref<pw::Object>& o) = 0;
    virtual pw::Ref<IPropNode> NewPropNode(const QString& sName, int32_t lPropType, const QString& sDescription,
                                           const QString& sCategory,
                                           const pw::Variant& vValue = pw::Variant::missing()) = 0;
};

// The bare classes: declarations only, every member does nothing and
// answers an empty value.
class SHEETCRAFT_API PropNode : public IPropNode {
public:
    void AddEnum(const pw::Variant&, const QString&) override {}
    QString Category() override { return {}; }
    void LetCategory(const QString&) override {}
    pw::Ref<IPropNodes> Children() override { return {}; }
    void ClearEnums() override {}
    QString Description() override { return {}; }
    void LetDescription(const QString&) override {}
    QString Name() override { return {}; }
    void LetName(const QString&) override {}
    int32_t PropType() override { return 0; }
    void LetPropType(int32_t) override {}
    pw::Variant value() override { return {}; }
    void Letvalue(const pw::Variant&) override {}
    void Setvalue(const pw::Variant&) override {}
};

class SHEETCRAFT_API PropNodes : public IPropNodes {
public:
    void Add(const pw::Ref<IPropNode>&) override {}
    int32_t Count() override { return 0; }
    pw::Ref<IPropNode> Item(const pw::Variant&) override { return {}; }
    void LetItem(const pw::Variant&, const pw::Ref<IPropNode>&) override {}
    void SetItem(const pw::Variant&, const pw::Ref<IPropNode>&) override {}
    void Remove(const pw::Variant&) override {}
};

class SHEETCRAFT_API PropList : public IPropList {
public:
    pw::Ref<IPropNodes> Properties() override { return {}; }
    void SelectObject(const pw::Ref<pw::Object>&) override {}
    pw::Ref<IPropNode> NewPropNode(const QString&, int32_t, const QString&, const QString&,
                                   const pw::Variant& = pw::Variant::missing()) override
    {
        return {};
    }
};

}  // namespace sheetcraft
