// The work area's member table: its published names for late-bound callers.

#include "layerdeck/workspace/qoWorkArea.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/Binding.h"
#include "platform/Error.h"

namespace layerdeck {

namespace {

// The three handwritten calls below index their arguments directly, so each runs this check first.
// The count must match exactly: one argument too many is refused like one too few, and no argument
// has been converted or written yet.
void needArgs(const pw::Args& args, size_t count)
{
    if (args.size() != count)
        throw pw::ArgumentError(pw::err::kWrongArgumentCount, {}, pw::standardErrorText(pw::err::kWrongArgumentCount));
}

// The by-reference Boolean of the attach calls is written back to the caller.
pw::Variant attachCall(pw::Object& self, pw::Args& args)
{
    needArgs(args, 7);
    // The last argument goes both in and out. Attach takes a bool reference, which a Variant
    // cannot bind to, so the value travels through this local.
    bool canDrag = args[6].toBool();
    // The arguments are converted before the body of Attach starts, so a conversion that throws
    // leaves the work area as it was.
    pw::bind::objectAs<qoWorkArea>(self).Attach(args[0].toLong(), args[1].toLong(), args[2].toLong(), args[3].toLong(),
                                                args[4].toLong(), args[5].toBool(), canDrag);
    // Reached only when Attach returns normally. If it throws, the caller's argument keeps the
    // value it came with.
    args[6] = canDrag;
    return {};
}

// Same pattern as attachCall, with the window's width and height inserted after the handle. That
// moves every later argument up by two: the virtual mode flag goes from index 5 to 7 and the
// by-reference Boolean from 6 to 8.
pw::Variant attachExCall(pw::Object& self, pw::Args& args)
{
    needArgs(args, 9);
    bool canDrag = args[8].toBool();
    pw::bind::objectAs<qoWorkArea>(self).AttachEx(args[0].toLong(), args[1].toLong(), args[2].toLong(),
                                                  args[3].toLong(), args[4].toLong(), args[5].toLong(),
                                                  args[6].toLong(), args[7].toBool(), canDrag);
    args[8] = canDrag;
    return {};
}

// Recal has no return value and hands back six results by reference. Indexes 0 to 6 are inputs, 7
// to 12 receive the results in the order of Recal's signature, so a late-bound caller finds
// OutbShowH at 7 and OutlMinV at 12.
pw::Variant recalCall(pw::Object& self, pw::Args& args)
{
    needArgs(args, 13);
    // What the caller passed at indexes 7 to 12 is never read; Recal starts from these values
    // instead.
    bool showH = false, showV = false;
    int32_t maxH = 0, maxV = 0, minH = 0, minV = 0;
    pw::bind::objectAs<qoWorkArea>(self).Recal(args[0].toLong(), args[1].toLong(), args[2].toLong(), args[3].toLong(),
                                               args[4].toBool(), args[5].toBool(), args[6].toBool(), showH, showV, maxH,
                                               maxV, minH, minV);
    // The results are copied back only after Recal has returned, so an exception leaves all six
    // caller arguments unchanged.
    args[7] = showH;
    args[8] = showV;
    args[9] = maxH;
    args[10] = maxV;
    args[11] = minH;
    args[12] = minV;
    return {};
}

}  // namespace

// Plain members are bound by member pointer. Attach, AttachEx and Recal go through the functions
// above because they write to their arguments. A name with a get but no let, such as hWnd or MinH,
// is read-only for late-bound callers.
const pw::MemberTable* qoWorkArea::memberTable() const
{
    using pw::bind::member;
    using P = qoWorkArea;
    // Built once, on the first call, and shared by all work areas. The table assembled by the
    // chain is a temporary that ends with this statement, so the reference depends on
    // permanentTable giving back one that lasts.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("BeginRaiseEvent", member(&P::BeginRaiseEvent))
                               .let("BeginRaiseEvent", member(&P::LetBeginRaiseEvent))
                               .get("ExtendEventSinker", member(&P::ExtendEventSinker))
                               .let("ExtendEventSinker", member(&P::SetExtendEventSinker))
                               .set("ExtendEventSinker", member(&P::SetExtendEventSinker))
                               .method("Attach", attachCall)
                               .method("AttachEx", attachExCall)
                               .method("Detach", member(&P::Detach))
                               .get("hWnd", member(&P::hWnd))
                               .get("hWndDragDest", member(&P::hWndDragDest))
                               .get("hWndDragSource", member(&P::hWndDragSource))
                               .get("IsDragingEnterOthers", member(&P::IsDragingEnterOthers))
                               .get("CanDragEnterOthers", member(&P::CanDragEnterOthers))
                               .let("CanDragEnterOthers", member(&P::LetCanDragEnterOthers))
                               .get("TopPos", member(&P::TopPos))
                               .let("TopPos", member(&P::LetTopPos))
                               .get("LeftPos", member(&P::LeftPos))
                               .let("LeftPos", member(&P::LetLeftPos))
                               .get("RightPos", member(&P::RightPos))
                               .let("RightPos", member(&P::LetRightPos))
                               .get("BottomPos", member(&P::BottomPos))
                               .let("BottomPos", member(&P::LetBottomPos))
                               .method("LetPos", member(&P::LetPos))
                               .method("LetPosEx", member(&P::LetPosEx))
                               .method("ChangeSmallyH", member(&P::ChangeSmallyH))
                               .method("ChangeSmallyV", member(&P::ChangeSmallyV))
                               .method("EnsureVisibleRgn", member(&P::EnsureVisibleRgn))
                               .method("EnsureVisible", member(&P::EnsureVisible))
                               .get("MinV", member(&P::MinV))
                               .get("MinH", member(&P::MinH))
                               .get("MaxV", member(&P::MaxV))
                               .let("MaxV", member(&P::LetMaxV))
                               .get("MaxH", member(&P::MaxH))
                               .let("MaxH", member(&P::LetMaxH))
                               .method("SetSize", member(&P::SetSize))
                               .get("SmallChangeH", member(&P::SmallChangeH))
                               .let("SmallChangeH", member(&P::LetSmallChangeH))
                               .get("SmallChangeV", member(&P::SmallChangeV))
                               .let("SmallChangeV", member(&P::LetSmallChangeV))
                               .get("Focused", member(&P::Focused))
                               .get("MouseHoverOn", member(&P::MouseHoverOn))
                               .get("MousePointer", member(&P::MousePointer))
                               .let("MousePointer", member(&P::LetMousePointer))
                               .method("Reset", member(&P::Reset))
                               .method("Recal", recalCall));
    // Each call returns the same pointer; the caller does not own it.
    return &table;
}

}  // namespace layerdeck
