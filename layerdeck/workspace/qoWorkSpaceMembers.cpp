// The work space's member table: its published names for late-bound callers.

#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Binding.h"
#include "platform/Error.h"

namespace layerdeck {

namespace {

using P = qoWorkSpace;

// A test of four 32-bit values.
pw::MemberCall fourLongs(bool (*test)(int32_t, int32_t, int32_t, int32_t))
{
    // The test is captured by value, so the returned call stays usable after fourLongs has
    // returned. The object argument has no name because the tests are plain function pointers that
    // need no work space.
    return [test](pw::Object&, pw::Args& a) -> pw::Variant {
        // The count must be exact and is checked before the indexing below, so a[3] is known to
        // exist. Three or five arguments raise the error and the test is not run.
        if (a.size() != 4)
            throw pw::ArgumentError(pw::err::kWrongArgumentCount, {},
                                    pw::standardErrorText(pw::err::kWrongArgumentCount));
        return test(a[0].toLong(), a[1].toLong(), a[2].toLong(), a[3].toLong());
    };
}

// Attach's sizes are optional (-1: the client's).
pw::Variant attachSpaceCall(pw::Object& self, pw::Args& args)
{
    // One to three arguments are accepted. The first has no default, so an empty list is refused
    // before args[0] is read.
    if (args.empty() || args.size() > 3)
        throw pw::ArgumentError(pw::err::kWrongArgumentCount, {}, pw::standardErrorText(pw::err::kWrongArgumentCount));
    // An argument counts as given when the list reaches it and the caller did not skip it. The
    // index is compared with the size first, so args[i] is not read past the end. A call with a
    // skipped second argument and 50 as the third yields -1 and 50.
    auto optional = [&](size_t i) { return i < args.size() && !args[i].isMissing() ? args[i].toLong() : -1; };
    pw::bind::objectAs<P>(self).Attach(args[0].toLong(), optional(1), optional(2));
    return {};
}

// Both surfaces are handed back through the arguments.
pw::Variant layoutAndOutputCall(pw::Object& self, pw::Args& args)
{
    // Both start as null references for LayoutAndOutput to fill; one that it leaves unset goes
    // back to the caller as a null object.
    pw::Ref<paintwell::cGDIGraphics> gr;
    pw::Ref<paintwell::cGraphics> grPlus;
    pw::bind::objectAs<P>(self).LayoutAndOutput(gr, grPlus);
    // The slots are written after the call, and what the caller passed in them is not read. The
    // count is not enforced: with no arguments the layout still runs and the local references are
    // dropped, with one argument just gr is handed back.
    if (args.size() > 0) args[0] = pw::Variant(pw::Ref<pw::Object>(gr));
    if (args.size() > 1) args[1] = pw::Variant(pw::Ref<pw::Object>(grPlus));
    return {};
}

// A 0-based String array of a late-bound caller as a list of texts.
QStringList textsOf(const pw::Variant& v)
{
    QStringList out;
    // A value that is no array gives an empty list, not an error, so a lone text passed where a
    // list belongs reaches the selection methods as an empty list.
    if (!v.isArray()) return out;
    // Items keep their array order, and each is taken by its text form.
    for (const auto& item : v.array().items()) out << item.toString();
    return out;
}

// Stops a call whose count is not exactly the expected one. It must run before the arguments are
// indexed, because the callers below read fixed positions without testing the size.
void needArguments(const pw::Args& args, size_t count)
{
    if (args.size() != count)
        throw pw::ArgumentError(pw::err::kWrongArgumentCount, {}, pw::standardErrorText(pw::err::kWrongArgumentCount));
}

pw::Variant selectLysCall(pw::Object& self, pw::Args& args)
{
    needArguments(args, 4);
    // The four arguments are converted before SelectLys is entered, with textsOf turning the array
    // argument into the list of texts that SelectLys takes.
    pw::bind::objectAs<P>(self).SelectLys(pw::bind::Arg<pw::Ref<qoLayer>>::from(args[0]), args[1].toLong(), textsOf(args[2]),
                                          args[3].toBool());
    return {};
}

pw::Variant selectLys3Call(pw::Object& self, pw::Args& args)
{
    needArguments(args, 3);
    // Read as for SelectLys but without the leading layer, so the positions move down by one: the
    // list is args[1] and the flag args[2].
    pw::bind::objectAs<P>(self).SelectLys3(args[0].toLong(), textsOf(args[1]), args[2].toBool());
    return {};
}

}  // namespace

// Builds the table on the first call and hands out the same one afterwards. A name with get and
// let can be read and assigned; one with get alone, such as Action or MouseLayer, is read-only
// through this table. Callers find a member by the text given here, so changing that text breaks
// them even when the C++ name stays. Compare, for instance, is published as IComparer_Compare.
const pw::MemberTable* qoWorkSpace::memberTable() const
{
    using pw::bind::member;
    // A function-local static is initialised once, even when several threads arrive together, and
    // the work spaces can share it because its entries name members, not objects. Attach,
    // LayoutAndOutput, SelectLys and SelectLys3 go through the functions above, for optional
    // arguments, handed-back surfaces and text lists. A property that can be assigned needs two
    // entries under one name.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("AutoPaint", member(&P::AutoPaint))
                               .let("AutoPaint", member(&P::LetAutoPaint))
                               .get("CanLayOut", member(&P::CanLayOut))
                               .let("CanLayOut", member(&P::LetCanLayOut))
                               .get("LyFocusAppearance", member(&P::LyFocusAppearance))
                               .let("LyFocusAppearance", member(&P::LetLyFocusAppearance))
                               .get("UseUDFocusRect", member(&P::UseUDFocusRect))
                               .let("UseUDFocusRect", member(&P::LetUseUDFocusRect))
                               .get("UDFocusRectColor", member(&P::UDFocusRectColor))
                               .let("UDFocusRectColor", member(&P::LetUDFocusRectColor))
                               .get("MultiSelect", member(&P::MultiSelect))
                               .let("MultiSelect", member(&P::LetMultiSelect))
                               .get("LySelectionMode", member(&P::LySelectionMode))
                               .let("LySelectionMode", member(&P::LetLySelectionMode))
                               .get("CanDragDrop", member(&P::CanDragDrop))
                               .let("CanDragDrop", member(&P::LetCanDragDrop))
                               .get("DrawDragFocusInside", member(&P::DrawDragFocusInside))
                               .let("DrawDragFocusInside", member(&P::LetDrawDragFocusInside))
                               .get("RaiseMouseEventAlways", member(&P::RaiseMouseEventAlways))
                               .let("RaiseMouseEventAlways", member(&P::LetRaiseMouseEventAlways))
                               .get("RaiseMouseEventWhileDrag", member(&P::RaiseMouseEventWhileDrag))
                               .let("RaiseMouseEventWhileDrag", member(&P::LetRaiseMouseEventWhileDrag))
                               .get("IsLocked", member(&P::IsLocked))
                               .let("IsLocked", member(&P::LetIsLocked))
                               .get("State", member(&P::State))
                               .let("State", member(&P::LetState))
                               .get("Action", member(&P::Action))
                               .get("WorkArea", member(&P::WorkArea))
                               .get("Layer", member(&P::Layer))
                               .get("hWnd", member(&P::hWnd))
                               .get("hDc", member(&P::hDc))
                               .get("Graphics", member(&P::Graphics))
                               .get("FirstSelect", member(&P::FirstSelect))
                               .get("FirstSelectParent", member(&P::FirstSelectParent))
                               .get("FirstSelectedInCombination", member(&P::FirstSelectedInCombination))
                               .get("LayerMouseDown", member(&P::LayerMouseDown))
                               .get("MouseLayer", member(&P::MouseLayer))
                               .get("Picture", member(&P::Picture))
                               .method("Attach", attachSpaceCall)
                               .method("Detach", member(&P::Detach))
                               .method("DestroyGraphics", member(&P::DestroyGraphics))
                               .method("Layout", member(&P::Layout))
                               .method("Layout2", member(&P::Layout2))
                               .method("LayoutAndOutput", layoutAndOutputCall)
                               .method("RecalLysAnimation", member(&P::RecalLysAnimation))
                               .method("RecalEffectMode", member(&P::RecalEffectMode))
                               .method("LayoutBkgForAnimationLayer", member(&P::LayoutBkgForAnimationLayer))
                               .method("LayoutForeForAnimationLayer", member(&P::LayoutForeForAnimationLayer))
                               .method("CacheBitmap", member(&P::CacheBitmap))
                               .method("CacheBitmap2", member(&P::CacheBitmap2))
                               .method("DestroyCacheBitmaps", member(&P::DestroyCacheBitmaps))
                               .method("SelectAll", member(&P::SelectAll))
                               .method("ClearSelection", member(&P::ClearSelection))
                               .method("SelectLys", selectLysCall)
                               .method("SelectLys2", member(&P::SelectLys2))
                               .method("SelectLys3", selectLys3Call)
                               .method("SelectLys4", member(&P::SelectLys4))
                               .method("SelectLayer", member(&P::SelectLayer))
                               .method("SelectLayer2", member(&P::SelectLayer2))
                               .method("SelectLayerWithLyInCombination",
                                       member(&P::SelectLayerWithLyInCombination))
                               .method("AlignToLeft", member(&P::AlignToLeft))
                               .method("AlignToHCenter", member(&P::AlignToHCenter))
                               .method("AlignToRight", member(&P::AlignToRight))
                               .method("AlignToTop", member(&P::AlignToTop))
                               .method("AlignToVCenter", member(&P::AlignToVCenter))
                               .method("AlignToBottom", member(&P::AlignToBottom))
                               .method("AlignToGrid", member(&P::AlignToGrid))
                               .method("AdjustCenter", member(&P::AdjustCenter))
                               .method("AdjustCenterSpace", member(&P::AdjustCenterSpace))
                               .method("AdjustSameSizeH", member(&P::AdjustSameSizeH))
                               .method("AdjustSameSizeV", member(&P::AdjustSameSizeV))
                               .method("AdjustSameSizeHV", member(&P::AdjustSameSizeHV))
                               .method("IComparer_Compare", member(&P::Compare))
                               .method("BringToBack", member(&P::BringToBack))
                               .method("BringToFront", member(&P::BringToFront))
                               .method("BringToBack2", member(&P::BringToBack2))
                               .method("BringToFront2", member(&P::BringToFront2))
                               .method("CombineSelected", member(&P::CombineSelected))
                               .method("CancelCombineForSelected", member(&P::CancelCombineForSelected))
                               .method("DeleteSelected", member(&P::DeleteSelected))
                               .method("DeleteSelectedDirectly", member(&P::DeleteSelectedDirectly))
                               .method("ShowLyToolTip", member(&P::ShowLyToolTip))
                               .method("CloseLyToolTip", member(&P::CloseLyToolTip))
                               .method("IsSourceRectGiven", fourLongs(&P::IsSourceRectGiven))
                               .method("IsSizeDifferent", fourLongs(&P::IsSizeDifferent)));
    // The address stays valid after the return, because the static reference refers to a table
    // that outlives the call.
    return &table;
}

}  // namespace layerdeck
