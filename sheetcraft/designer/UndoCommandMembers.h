#pragma once
// The member-table rows of the undo commands: the IUnDoReDo members and the
// skeleton every command shares, and one get and let per record field.
// Included only by the files that build command tables.

#include "platform/Binding.h"
#include "sheetcraft/designer/UndoCommands.h"

namespace sheetcraft {

// UI, DoIt, LeftPos, TopPos, the tips, GetType, Page, Rebirth and Clone.
template <class Self>
pw::MemberTable undoCommandMembers()
{
    using pw::bind::member;
    return pw::MemberTable()
        .get("UI", member<Self>(&IUnDoReDo::UI))
        .method("DoIt", member<Self>(&IUnDoReDo::DoIt))
        .get("LeftPos", member<Self>(&IUnDoReDo::LeftPos))
        .get("TopPos", member<Self>(&IUnDoReDo::TopPos))
        .get("UnDoTip", member<Self>(&IUnDoReDo::UnDoTip))
        .get("ReDoTip", member<Self>(&IUnDoReDo::ReDoTip))
        .method("GetType", member<Self>(&IUnDoReDo::GetType))
        .get("Page", member<Self>(&pRDCommand::Page))
        .method("Rebirth", member(&Self::Rebirth))
        .method("Clone", member(&Self::Clone));
}

// A record field as a read-write property: a text, a whole number or a
// Boolean, converted as any by-name argument is. The command's record is
// copied out, changed and put back, as SetRecord does.
template <class Self, class Record, class T>
void addRecordField(pw::MemberTable& table, const char* name, T Record::*field)
{
    table.get(name, [field](pw::Object& self, pw::Args& args) -> pw::Variant {
        if (!args.empty()) pw::raise(pw::err::kWrongArgumentCount);
        return pw::Variant(pw::bind::objectAs<Self>(self).GetRecord().*field);
    });
    table.let(name, [field](pw::Object& self, pw::Args& args) -> pw::Variant {
        if (args.size() != 1) pw::raise(pw::err::kWrongArgumentCount);
        Self& command = pw::bind::objectAs<Self>(self);
        Record r = command.GetRecord();
        r.*field = pw::bind::Arg<T>::from(args.back());
        command.SetRecord(r);
        return {};
    });
}

}  // namespace sheetcraft
