/*
 * Copies a label and fills it, either with fixed defaults or from another object's properties read
 * by name, and publishes its accessors in a member table. InitLabel gathers everything in a local
 * Fields and moves it into f_ as its last step, so a failing source leaves the label as it was.
 * Clone goes through CopyFrom, which gives the copy a font of its own.
 */
#include "layerdeck/layers/qoLabel.h"

#include "layerdeck/layers/Global.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

namespace layerdeck {

namespace {

// The factory makes a label with zero fields and no font; the defaults come only from InitLabel.
const pw::ClassRegistration labelClass{kLibraryName, "qoLabel",
                                       [] { return pw::Ref<pw::Object>(pw::makeRef<qoLabel>()); }};

// Both values exceed the int32_t maximum and are stored as negative numbers, so a test for colour
// < 0 would match them; noZero lets them through.
constexpr int32_t kButtonFace = int32_t(0x8000000F);
constexpr int32_t kButtonText = int32_t(0x80000012);

// A colour of 0 is drawn as 64.
int32_t noZero(int32_t colour) { return colour == 0 ? 64 : colour; }

// A label may have no font, so an empty reference is passed through instead of calling Clone on
// it.
pw::Ref<pw::StdFont> cloneOf(const pw::Ref<pw::StdFont>& font) { return font ? font->Clone() : pw::Ref<pw::StdFont>(); }

}  // namespace

pw::Ref<qoLabel> qoLabel::Clone() const
{
    auto copy = pw::makeRef<qoLabel>();
    copy->CopyFrom(*this);
    return copy;
}

// The font is cloned before f_ is overwritten: a failing clone leaves this label unchanged, and
// copying a label onto itself still works. Without the last line both labels would share one font
// object, and a change to it would show in both.
void qoLabel::CopyFrom(const qoLabel& other)
{
    pw::Ref<pw::StdFont> font = cloneOf(other.f_.font);
    f_ = other.f_;
    f_.font = std::move(font);
}

// A missing, non-object or empty source selects the defaults. Escapement is not read from a
// source, so it is 0 after either path.
void qoLabel::InitLabel(const pw::Variant& source)
{
    Fields l;
    const pw::Ref<pw::Object> from = source.isObject() ? source.toObject() : pw::Ref<pw::Object>();
    if (!from) {
        l.alignment = qoAlignLeftTop;
        l.backColor = kButtonFace;
        l.foreColor = kButtonText;
        l.backStyle = 1;
        l.caption = QStringLiteral("标题");
        l.enabled = true;
        l.font = pw::makeRef<pw::StdFont>();
        l.height = 25;
        l.width = 200;
    } else {
        const pw::Ref<qoLabel> keep(this);  // the source's getters may drop the last reference
        // Each read runs code of the source and may raise; until the final move only the local l
        // has been touched.
        auto get = [&](const char* name) { return pw::invoke(from, QString::fromLatin1(name), pw::kPropertyGet); };
        const int32_t alignment = get("Alignment").toLong();
        // The source numbers its alignments differently: its 1 becomes qoAlignRight (2), its 2
        // becomes qoAlignCenter (1), and any other value becomes qoAlignLeft.
        l.alignment = alignment == 1 ? qoAlignRight : alignment == 2 ? qoAlignCenter : qoAlignLeft;
        l.appearance = get("Appearance").toLong();
        l.autoSize = get("AutoSize").toBool();
        l.backColor = get("BackColor").toLong();
        l.foreColor = get("ForeColor").toLong();
        l.backStyle = get("BackStyle").toLong();
        l.borderStyle = get("BorderStyle").toLong();
        l.caption = get("Caption").toString();
        l.enabled = get("Enabled").toBool();
        l.font = cloneOf(pw::refCast<pw::StdFont>(get("Font").toObject()));
        l.top = get("Top").toLong();
        l.left = get("left").toLong();
        l.height = get("Height").toLong();
        l.width = get("Width").toLong();
        l.wordWrap = get("WordWrap").toBool();
        l.tag = get("Tag").toString();
    }
    // The border settings are the same on both paths; a source's own border colour is not asked
    // for.
    l.borderColor = kButtonText;
    l.borderLine = 0;
    l.border = qoBorderAll;
    l.backColor = noZero(l.backColor);
    l.foreColor = noZero(l.foreColor);
    l.borderColor = noZero(l.borderColor);
    f_ = std::move(l);
}

const pw::MemberTable* qoLabel::memberTable() const
{
    using pw::bind::member;
    using L = qoLabel;
    // Built on the first call and shared by all labels. FIELD publishes a getter and a Let under
    // one name; Font is written out because it also needs a Set.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&L::Clone))
#define FIELD(Name) .get(#Name, member(&L::Name)).let(#Name, member(&L::Let##Name))
                                   FIELD(Escapement) FIELD(Alignment) FIELD(Appearance) FIELD(AutoSize) FIELD(BackColor)
                                       FIELD(ForeColor) FIELD(BackStyle) FIELD(BorderStyle) FIELD(BorderColor)
                                           FIELD(BorderLine) FIELD(Border) FIELD(Caption) FIELD(Enabled)
                               .get("Font", member(&L::Font))
                               .let("Font", member(&L::LetFont))
                               .set("Font", member(&L::SetFont)) FIELD(left) FIELD(Top) FIELD(Height) FIELD(Width)
                                   FIELD(WordWrap) FIELD(Tag)
#undef FIELD
        );
    return &table;
}

}  // namespace layerdeck
