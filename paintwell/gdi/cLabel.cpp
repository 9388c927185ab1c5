/*
 * Builds a label's starting font, copies labels and publishes their properties in a member table
 * by name. All state sits in one property struct, so a copy is a single struct assignment followed
 * by separating the font, the one field held by reference. Clone runs the constructor and then
 * CopyFrom. A field added to the struct is copied with no further code unless it too is a
 * reference.
 */
#include "paintwell/gdi/cLabel.h"

#include "paintwell/gdiplus/ValueObject.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace paintwell {

namespace {
// Runs during static initialisation and hands the registry a factory; each call of it yields a
// fresh label with the constructor's defaults.
const pw::ClassRegistration labelClass{kLibraryName, "cLabel",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<cLabel>()); }};
}  // namespace

cLabel::cLabel()
{
    // The struct's initialisers leave the font null, so it must be made before the size and weight
    // calls below.
    p_.font = pw::makeRef<pw::StdFont>();
    p_.font->LetSize(15);
    p_.font->LetBold(true);
}

pw::Ref<cLabel> cLabel::Clone() const
{
    // The new label briefly holds the constructor's default font, until CopyFrom replaces it.
    auto copy = pw::makeRef<cLabel>();
    copy->CopyFrom(*this);
    return copy;
}

void cLabel::CopyFrom(const cLabel& other)
{
    // After this assignment both labels point at one font object, and a change to it through
    // either would show in both.
    p_ = other.p_;
    // A null font, possible after a let or set, stays null instead of being cloned.
    if (p_.font) p_.font = p_.font->Clone();
}

const pw::MemberTable* cLabel::memberTable() const
{
    using pw::bind::member;
    using L = cLabel;
    // Built on the first call and shared by every label. The font is listed under both let and set
    // with the same method behind them, so either form of assignment stores the reference.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&L::Clone))
                               .get("Escapement", member(&L::Escapement))
                               .let("Escapement", member(&L::LetEscapement))
                               .get("Alignment", member(&L::Alignment))
                               .let("Alignment", member(&L::LetAlignment))
                               .get("LineAlignment", member(&L::LineAlignment))
                               .let("LineAlignment", member(&L::LetLineAlignment))
                               .get("AutoSize", member(&L::AutoSize))
                               .let("AutoSize", member(&L::LetAutoSize))
                               .get("BackColor", member(&L::BackColor))
                               .let("BackColor", member(&L::LetBackColor))
                               .get("ForeColor", member(&L::ForeColor))
                               .let("ForeColor", member(&L::LetForeColor))
                               .get("BorderStyle", member(&L::BorderStyle))
                               .let("BorderStyle", member(&L::LetBorderStyle))
                               .get("BorderColor", member(&L::BorderColor))
                               .let("BorderColor", member(&L::LetBorderColor))
                               .get("BorderLine", member(&L::BorderLine))
                               .let("BorderLine", member(&L::LetBorderLine))
                               .get("Border", member(&L::Border))
                               .let("Border", member(&L::LetBorder))
                               .get("Caption", member(&L::Caption))
                               .let("Caption", member(&L::LetCaption))
                               .get("Enabled", member(&L::Enabled))
                               .let("Enabled", member(&L::LetEnabled))
                               .get("font", member(&L::font))
                               .let("font", member(&L::LetFont))
                               .set("font", member(&L::LetFont))
                               .get("Left", member(&L::Left))
                               .let("Left", member(&L::LetLeft))
                               .get("Top", member(&L::Top))
                               .let("Top", member(&L::LetTop))
                               .get("Height", member(&L::Height))
                               .let("Height", member(&L::LetHeight))
                               .get("Width", member(&L::Width))
                               .let("Width", member(&L::LetWidth))
                               .get("WordWrap", member(&L::WordWrap))
                               .let("WordWrap", member(&L::LetWordWrap))
                               .get("Tag", member(&L::Tag))
                               .let("Tag", member(&L::LetTag))
                               .get("TransparentAlpha", member(&L::TransparentAlpha))
                               .let("TransparentAlpha", member(&L::LetTransparentAlpha)));
    return &table;
}

}  // namespace paintwell
