#pragma once
// The ordered list of page objects, indexed from 0. It holds references
// and keeps the objects of a page a tree that a page file can hold (the
// tree rule): Add and SetItem refuse, with error 5 and the list unchanged,
// an object that already stands in a list (take it out there first), one
// that holds this list (it would stand inside itself), and one that would
// put objects more than kMaxNesting levels deep under the page. Nothing
// (an empty reference) is taken as it is.
//
// Each object knows the list that holds it and each list the object whose
// Children it is, uncounted; both clear as either side lets go or ends.
// The shallow copies (Clone(true), Rebirth) share objects with what they
// copied without moving them: such shared objects stay where they were
// admitted, the page file writes them once and the page reader takes
// them back shared. Only a cycle is never written or read.

#include "interfaces/Persistence.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"

#include <cstdint>
#include <vector>

namespace sheetcraft {

// Levels of objects under a page: groups nested 80 deep, each level taking
// three levels of the serializer's nesting (the kind, its record and its
// list), stay within what the page file can hold.
inline constexpr int kMaxNesting = 80;

class SHEETCRAFT_API WsObjects : public virtual pw::IStreamPersistence {
public:
    WsObjects();
    explicit WsObjects(LibraryRegistered);
    ~WsObjects() override;

    void Add(const pw::Ref<IWSObject>& oObj);
    int32_t Count() { return static_cast<int32_t>(items_.size()); }
    // Nothing out of range; let and set replace and never append.
    pw::Ref<IWSObject> Item(int32_t lIndex);
    void SetItem(int32_t lIndex, const pw::Ref<IWSObject>& value);
    void Clear();
    // A 16- or 32-bit position, or a GUID text (case ignored); -1 otherwise.
    int32_t IndexOf(const pw::Variant& Index);
    void Remove(const pw::Variant& Index);
    void Rebirth(const pw::Ref<WsObjects>& r);
    pw::Ref<WsObjects> Clone(bool bShallow);

    QString ClassName() override;
    // Items are read one by one; a missing item, or one that is not a page
    // object, fails the read (it raises 13).
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void WriteProperties(pw::Ref<pw::IProperties>& op) override;

    const pw::MemberTable* memberTable() const override;

    // Library-internal: the object whose child list this is (not counted).
    IWSObject* owner() const { return owner_; }
    // Takes owner unless another object holds the list already; the kinds
    // take it over from their inner object.
    void claim(IWSObject* owner, const IWSObject* over = nullptr);
    // Forgets owner when it is the one held.
    void disown(const IWSObject* owner);

private:
    // Raises error 5 when o may not go into this list.
    void admit(IWSObject& o);
    // Objects above this list's items (0 for a page's list).
    int levelsAbove() const;
    void letGo(const pw::Ref<IWSObject>& o);
    void takeItems(std::vector<pw::Ref<IWSObject>> items);

    std::vector<pw::Ref<IWSObject>> items_;
    IWSObject* owner_ = nullptr;
};

// The step every object read into a list passes: a text stored with the
// kind code of a button, group or hot area becomes that kind, taking the
// text's object base. Defined with the kinds (kinds/OldLayouts.cpp).
pw::Ref<IWSObject> convertOldLayout(pw::Ref<IWSObject> read);

}  // namespace sheetcraft
