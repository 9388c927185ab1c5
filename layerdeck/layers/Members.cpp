// The member tables of the layer and the layer list: their published names
// for late-bound callers.

#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cGraphics.h"

namespace layerdeck {

namespace {
// left and Top take an optional frame before the value a let stores (the
// new value is the last argument).
template <void (qoLayer::*let)(const pw::Variant&, int32_t)>
pw::MemberCall framedLet()
{
    // The setter is a template argument, so the lambda captures nothing and each instantiation is
    // a function of its own: the ones for Letleft and LetTop share this body without a setter
    // pointer being carried at run time. Another property with an optional frame can reuse it,
    // provided its setter is a qoLayer member that returns void and takes a const Variant& and
    // then an int32_t. A setter with another signature is rejected at compile time, as it does not
    // match the template parameter.
    return [](pw::Object& self, pw::Args& args) -> pw::Variant {
        // One argument is the plain assignment, two are the assignment with a frame; zero, three
        // or more raise kWrongArgumentCount. The test has to come first because the code below
        // calls args.back(), which needs at least one element. Without the upper limit a call with
        // three arguments would store the last one and silently drop the other two, since a frame
        // is taken only when the size is exactly 2. The throw comes before self is used, so a
        // rejected call leaves the layer as it was.
        if (args.empty() || args.size() > 2)
            throw pw::ArgumentError(pw::err::kWrongArgumentCount, {},
                                    pw::standardErrorText(pw::err::kWrongArgumentCount));
        // The frame is the first argument only when there are two; otherwise the setter is handed
        // the missing marker, so it can tell an omitted frame from one that was passed. Assigning
        // 40 to left gives args {40} and calls Letleft(missing, 40); assigning 40 with a frame f
        // gives args {f, 40} and calls Letleft(f, 40). Taking the value with back() serves both
        // cases, where args[1] would be out of range in the first. The value is converted by
        // toLong before the setter is entered, so the setter works on a plain int32_t.
        const pw::Variant frame = args.size() == 2 ? args[0] : pw::Variant::missing();
        (pw::bind::objectAs<qoLayer>(self).*let)(frame, args.back().toLong());
        // An assignment has no result, but a MemberCall must return a Variant, so the caller gets
        // a default-constructed one. Whatever the setter did is visible only by reading the
        // property back.
        return {};
    };
}
}  // namespace

// A name's get entry and its let or set entry together make one property. Names with a get alone,
// such as State, HasDc, ClientWidth and Children, have no assignment in this table.
// AnimationPlayer, EventSinker and Drawer register one function under both let and set, so either
// form of assignment reaches the same code. TagVariant and TagObject bind a different function to
// each form, so their two entries must not be folded into one. The lets of left and Top go through
// framedLet because their setters have a frame parameter before the value.
const pw::MemberTable* qoLayer::memberTable() const
{
    using pw::bind::member;
    using P = qoLayer;
    // The chain is built on a temporary MemberTable that is destroyed at the end of this
    // statement, so the static reference must bind to what permanentTable returns and not to the
    // chain itself, or it would dangle. As a function-local static it is initialised once, on the
    // first call, and C++ makes concurrent first calls wait for that. Each entry pairs a text with
    // a member pointer: a renamed C++ method breaks the build here, but a changed or misspelt text
    // compiles and shows up only when a late-bound caller asks for the old name.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("HittestMode", member(&P::HittestMode))
                               .let("HittestMode", member(&P::LetHittestMode))
                               .get("IsAnimationLayer", member(&P::IsAnimationLayer))
                               .let("IsAnimationLayer", member(&P::LetIsAnimationLayer))
                               .get("AnimationPlayer", member(&P::AnimationPlayer))
                               .let("AnimationPlayer", member(&P::SetAnimationPlayer))
                               .set("AnimationPlayer", member(&P::SetAnimationPlayer))
                               .get("CanHittestMe", member(&P::CanHittestMe))
                               .let("CanHittestMe", member(&P::LetCanHittestMe))
                               .get("CanHittestChildren", member(&P::CanHittestChildren))
                               .let("CanHittestChildren", member(&P::LetCanHittestChildren))
                               .get("State", member(&P::State))
                               .get("MoveLimit", member(&P::MoveLimit))
                               .let("MoveLimit", member(&P::LetMoveLimit))
                               .get("DragDropMode", member(&P::DragDropMode))
                               .let("DragDropMode", member(&P::LetDragDropMode))
                               .get("LyFocusAppearance", member(&P::LyFocusAppearance))
                               .let("LyFocusAppearance", member(&P::LetLyFocusAppearance))
                               .method("AssembleHandles", member(&P::AssembleHandles))
                               .get("Macros", member(&P::Macros))
                               .method("ClearMacros", member(&P::ClearMacros))
                               .method("ClearMacros2", member(&P::ClearMacros2))
                               .method("DisableNormalDraw", member(&P::DisableNormalDraw))
                               .method("EnableNormalDraw", member(&P::EnableNormalDraw))
                               .method("AddProjectRgn", member(&P::AddProjectRgn))
                               .get("HasPriorityToLayout", member(&P::HasPriorityToLayout))
                               .let("HasPriorityToLayout", member(&P::LetHasPriorityToLayout))
                               .method("Draw", member(&P::Draw))
                               .method("DrawLabel", member(&P::DrawLabel))
                               .method("DrawPicture", member(&P::DrawPicture))
                               .method("DrawPicture2", member(&P::DrawPicture2))
                               .method("DrawBackGround", member(&P::DrawBackGround))
                               .method("DrawGradientBackGround", member(&P::DrawGradientBackGround))
                               .method("DrawLine", member(&P::DrawLine))
                               .get("TooltipText", member(&P::TooltipText))
                               .let("TooltipText", member(&P::LetTooltipText))
                               .get("TooltipTitle", member(&P::TooltipTitle))
                               .let("TooltipTitle", member(&P::LetTooltipTitle))
                               .get("TooltipIcon", member(&P::TooltipIcon))
                               .let("TooltipIcon", member(&P::LetTooltipIcon))
                               .get("TooltipTransparentAlpha", member(&P::TooltipTransparentAlpha))
                               .let("TooltipTransparentAlpha", member(&P::LetTooltipTransparentAlpha))
                               .get("CannotDragBeyondTheMark", member(&P::CannotDragBeyondTheMark))
                               .let("CannotDragBeyondTheMark", member(&P::LetCannotDragBeyondTheMark))
                               .get("Parent", member(&P::Parent))
                               .get("IsCombinationContainer", member(&P::IsCombinationContainer))
                               .let("IsCombinationContainer", member(&P::LetIsCombinationContainer))
                               .get("HasDc", member(&P::HasDc))
                               .get("Graphics", member(&P::Graphics))
                               .get("GraphicsPlus", member(&P::GraphicsPlus))
                               .get("WorkSpace", member(&P::WorkSpace))
                               .get("MousePointer", member(&P::MousePointer))
                               .let("MousePointer", member(&P::LetMousePointer))
                               .get("DragBehavior", member(&P::DragBehavior))
                               .let("DragBehavior", member(&P::LetDragBehavior))
                               .get("EventSinker", member(&P::EventSinker))
                               .let("EventSinker", member(&P::SetEventSinker))
                               .set("EventSinker", member(&P::SetEventSinker))
                               .get("Drawer", member(&P::Drawer))
                               .let("Drawer", member(&P::SetDrawer))
                               .set("Drawer", member(&P::SetDrawer))
                               .get("Visible", member(&P::Visible))
                               .let("Visible", member(&P::LetVisible))
                               .method("IsAreaVisible", member(&P::IsAreaVisible))
                               .method("IsIntersectWith", member(&P::IsIntersectWith))
                               .method("IsIntersectWith2", member(&P::IsIntersectWith2))
                               .method("IsIntersectWith3", member(&P::IsIntersectWith3))
                               .get("CanGetFocus", member(&P::CanGetFocus))
                               .let("CanGetFocus", member(&P::LetCanGetFocus))
                               .get("CanDragSelectOn", member(&P::CanDragSelectOn))
                               .let("CanDragSelectOn", member(&P::LetCanDragSelectOn))
                               .get("Name", member(&P::Name))
                               .let("Name", member(&P::LetName))
                               .get("Index", member(&P::Index))
                               .let("Index", member(&P::LetIndex))
                               .get("BackStyle", member(&P::BackStyle))
                               .let("BackStyle", member(&P::LetBackStyle))
                               .get("left", member(&P::left))
                               .let("left", framedLet<&P::Letleft>())
                               .get("Top", member(&P::Top))
                               .let("Top", framedLet<&P::LetTop>())
                               .get("Width", member(&P::Width))
                               .let("Width", member(&P::LetWidth))
                               .get("ClientWidth", member(&P::ClientWidth))
                               .get("Height", member(&P::Height))
                               .let("Height", member(&P::LetHeight))
                               .get("ClientHeight", member(&P::ClientHeight))
                               .method("SetSize", member(&P::SetSize))
                               .get("IsContainer", member(&P::IsContainer))
                               .let("IsContainer", member(&P::LetIsContainer))
                               .get("FirstSelected", member(&P::FirstSelected))
                               .get("Selected", member(&P::Selected))
                               .let("Selected", member(&P::LetSelected))
                               .get("Tag", member(&P::Tag))
                               .let("Tag", member(&P::LetTag))
                               .get("TagVariant", member(&P::TagVariant))
                               .let("TagVariant", member(&P::LetTagVariant))
                               .set("TagVariant", member(&P::SetTagVariant))
                               .get("TagObject", member(&P::TagObject))
                               .let("TagObject", member(&P::LetTagObject))
                               .set("TagObject", member(&P::SetTagObject))
                               .get("TagLong", member(&P::TagLong))
                               .let("TagLong", member(&P::LetTagLong))
                               .get("Children", member(&P::Children))
                               .get("Handles", member(&P::Handles))
                               .get("SizeOrientation", member(&P::SizeOrientation))
                               .let("SizeOrientation", member(&P::LetSizeOrientation))
                               .get("MoveOrientation", member(&P::MoveOrientation))
                               .let("MoveOrientation", member(&P::LetMoveOrientation))
                               .get("HandlesFlags", member(&P::HandlesFlags))
                               .let("HandlesFlags", member(&P::LetHandlesFlags))
                               .get("LockMode", member(&P::LockMode))
                               .let("LockMode", member(&P::LetLockMode))
                               .method("LockAllInner", member(&P::LockAllInner))
                               .method("CancelLockAllInner", member(&P::CancelLockAllInner))
                               .get("fIsLockSize", member(&P::fIsLockSize))
                               .let("fIsLockSize", member(&P::LetfIsLockSize))
                               .get("fIsLockPosition", member(&P::fIsLockPosition))
                               .let("fIsLockPosition", member(&P::LetfIsLockPosition))
                               .get("IsLockSize", member(&P::IsLockSize))
                               .let("IsLockSize", member(&P::LetIsLockSize))
                               .get("IsLockPosition", member(&P::IsLockPosition))
                               .let("IsLockPosition", member(&P::LetIsLockPosition))
                               .method("LockSize", member(&P::LockSize))
                               .method("CancelLockSize", member(&P::CancelLockSize))
                               .method("LockPosition", member(&P::LockPosition))
                               .method("CancelLockPosition", member(&P::CancelLockPosition))
                               .method("LockAll", member(&P::LockAll))
                               .get("IsLockAll", member(&P::IsLockAll))
                               .let("IsLockAll", member(&P::LetIsLockAll))
                               .get("IsHandle", member(&P::IsHandle))
                               .method("AppendChild2", member(&P::AppendChild2))
                               .method("AppendChild", member(&P::AppendChild))
                               .method("AppendChild3", member(&P::AppendChild3))
                               .method("AppendSibling", member(&P::AppendSibling))
                               .method("AppendSibling2", member(&P::AppendSibling2))
                               .method("HitTest", member(&P::HitTest))
                               .get("IsOnTrack", member(&P::IsOnTrack))
                               .get("IsOnDown", member(&P::IsOnDown))
                               .get("OnTrack", member(&P::OnTrack))
                               .let("OnTrack", member(&P::LetOnTrack))
                               .get("OnDown", member(&P::OnDown))
                               .let("OnDown", member(&P::LetOnDown))
                               .method("OffsetRgn", member(&P::OffsetRgn))
                               .method("Move", member(&P::Move))
                               .method("ZOrder", member(&P::ZOrder))
                               .get("DragMoveStep", member(&P::DragMoveStep))
                               .let("DragMoveStep", member(&P::LetDragMoveStep))
                               .get("SelectMark", member(&P::SelectMark))
                               .let("SelectMark", member(&P::LetSelectMark))
                               .method("ParseSelectMark", member(&P::ParseSelectMark))
                               .method("GetInfo", member(&P::GetInfo))
                               .method("ParseInfo", member(&P::ParseInfo))
                               .method("EnsureVisible", member(&P::EnsureVisible))
                               .method("ClearEventSinker", member(&P::ClearEventSinker))
                               .get("EffectMode", member(&P::EffectMode))
                               .let("EffectMode", member(&P::LetEffectMode)));
    // Taking the address of a reference gives the address of the table it refers to, so repeated
    // calls return the same pointer, whichever layer they are made on. Nothing in the table
    // depends on the instance: the entries hold member functions, and the layer itself comes in as
    // an argument when an entry is called, as self does in framedLet. The caller does not own the
    // table and must not delete it.
    return &table;
}

// The list publishes only gets and methods, with no let or set, so a late-bound caller cannot
// assign to Item, Count or SelectedLayers and has to change the list through its methods. No entry
// for adding a layer is published here; the AppendChild and AppendSibling families are entries of
// the layer's own table. A method added to qoLayers stays unknown to callers that go through this
// table until it gets an entry of its own.
const pw::MemberTable* qoLayers::memberTable() const
{
    using pw::bind::member;
    using P = qoLayers;
    // Item carries DISPID_VALUE, the id that automation reserves for an object's default member,
    // so a caller can index the list itself, as in list(1), and reach Item without naming it. An
    // object has one default member, so no second entry may take this id. The other entries pass
    // no id. As in the layer's table, the static reference binds to the result of permanentTable
    // because the MemberTable being chained is a temporary.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Item", member(&P::Item), pw::DISPID_VALUE)
                                                                 .method("Remove", member(&P::Remove))
                                                                 .method("RemoveAt", member(&P::RemoveAt))
                                                                 .method("Clear", member(&P::Clear))
                                                                 .get("Count", member(&P::Count))
                                                                 .method("Contains", member(&P::Contains))
                                                                 .method("IndexOf", member(&P::IndexOf))
                                                                 .get("SelectedLayers", member(&P::SelectedLayers))
                                                                 .method("FindLayer", member(&P::FindLayer))
                                                                 .method("ReOrder", member(&P::ReOrder))
                                                                 .method("GetNamesList", member(&P::GetNamesList))
                                                                 .method("ToArray", member(&P::ToArray))
                                                                 .method("Rebirth", member(&P::Rebirth))
                                                                 .method("Clone", member(&P::Clone)));
    // This static is separate from the one in qoLayer::memberTable although both are called table:
    // each belongs to its own function and is filled the first time that function runs. The two
    // classes can therefore publish the same name, as both do with no clash for entries of their
    // own, and a change to one table leaves the other untouched.
    return &table;
}

}  // namespace layerdeck
