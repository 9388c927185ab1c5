/*
 * Builds the table through which a page object's properties and methods are reached by name. A row
 * pairs a text name with a member of the interface, and a property that can be written has one row
 * for reading and one or two for writing. The template is instantiated per class, so the bare
 * object and the kinds answer to the same names without repeating the list.
 */
#pragma once
// The member-table rows of the IWSObject interface, shared by the bare
// object and the kinds. Included only by the files that build tables.

#include "platform/Binding.h"
#include "sheetcraft/model/IWSObject.h"

namespace sheetcraft {

// Self is the class whose table is being built, while the member pointers are those of IWSObject.
// Calling a virtual member through such a pointer reaches the override of the object at hand, so a
// kind's own ApplyChanges or Events runs without a row of its own. The table is returned by value,
// which lets the caller chain further rows onto it.
template <class Self>
pw::MemberTable iwsObjectMembers()
{
    using pw::bind::member;
    // The names are looked up as text, so their spelling, "Templete" included, is part of the
    // interface: changing one breaks whoever uses it by name. Url and SuperLink hold objects, and
    // both their let and set rows lead to the same setter. Children, IsContainer, TypeAccept,
    // Events and Object have a get row only and cannot be assigned through the table.
    return pw::MemberTable()
        .get("GUID", member<Self>(&IWSObject::GUID))
        .let("GUID", member<Self>(&IWSObject::LetGUID))
        .get("Name", member<Self>(&IWSObject::Name))
        .let("Name", member<Self>(&IWSObject::LetName))
        .method("Clone", member<Self>(&IWSObject::Clone))
        .method("GetType", member<Self>(&IWSObject::GetType))
        .get("BackColor", member<Self>(&IWSObject::BackColor))
        .let("BackColor", member<Self>(&IWSObject::LetBackColor))
        .get("BackTransparency", member<Self>(&IWSObject::BackTransparency))
        .let("BackTransparency", member<Self>(&IWSObject::LetBackTransparency))
        .get("BorderColor", member<Self>(&IWSObject::BorderColor))
        .let("BorderColor", member<Self>(&IWSObject::LetBorderColor))
        .get("BorderTransparency", member<Self>(&IWSObject::BorderTransparency))
        .let("BorderTransparency", member<Self>(&IWSObject::LetBorderTransparency))
        .get("BorderWidth", member<Self>(&IWSObject::BorderWidth))
        .let("BorderWidth", member<Self>(&IWSObject::LetBorderWidth))
        .get("BorderStyle", member<Self>(&IWSObject::BorderStyle))
        .let("BorderStyle", member<Self>(&IWSObject::LetBorderStyle))
        .get("Left", member<Self>(&IWSObject::Left))
        .let("Left", member<Self>(&IWSObject::LetLeft))
        .get("Top", member<Self>(&IWSObject::Top))
        .let("Top", member<Self>(&IWSObject::LetTop))
        .get("Width", member<Self>(&IWSObject::Width))
        .let("Width", member<Self>(&IWSObject::LetWidth))
        .get("Height", member<Self>(&IWSObject::Height))
        .let("Height", member<Self>(&IWSObject::LetHeight))
        .get("Url", member<Self>(&IWSObject::Url))
        .let("Url", member<Self>(&IWSObject::SetUrl))
        .set("Url", member<Self>(&IWSObject::SetUrl))
        .get("SuperLink", member<Self>(&IWSObject::SuperLink))
        .let("SuperLink", member<Self>(&IWSObject::SetSuperLink))
        .set("SuperLink", member<Self>(&IWSObject::SetSuperLink))
        .get("Children", member<Self>(&IWSObject::Children))
        .get("Templete", member<Self>(&IWSObject::Templete))
        .let("Templete", member<Self>(&IWSObject::LetTemplete))
        .get("LockMode", member<Self>(&IWSObject::LockMode))
        .let("LockMode", member<Self>(&IWSObject::LetLockMode))
        .get("TagLockMode", member<Self>(&IWSObject::TagLockMode))
        .let("TagLockMode", member<Self>(&IWSObject::LetTagLockMode))
        .method("Rebirth", member<Self>(&IWSObject::Rebirth))
        .method("Rebirth2", member<Self>(&IWSObject::Rebirth2))
        .method("SetRect", member<Self>(&IWSObject::SetRect))
        .method("CompareChanges", member<Self>(&IWSObject::CompareChanges))
        .method("ApplyChanges", member<Self>(&IWSObject::ApplyChanges))
        .method("CancelApplyChanges", member<Self>(&IWSObject::CancelApplyChanges))
        .get("IsContainer", member<Self>(&IWSObject::IsContainer))
        .get("TypeAccept", member<Self>(&IWSObject::TypeAccept))
        .get("Events", member<Self>(&IWSObject::Events))
        .get("Object", member<Self>(&IWSObject::Object));
}

}  // namespace sheetcraft
