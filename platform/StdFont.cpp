#include "platform/StdFont.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TextSize.h"

#include <cmath>

namespace pw {

namespace {
const ClassRegistration fontClass{StdFont::kLibraryName, "StdFont", [] { return Ref<Object>(makeRef<StdFont>()); }};
}  // namespace

StdFont::~StdFont() { dropHandle(); }

void StdFont::LetSize(double value)
{
    if (!gfx::isTextSize(value)) raise(err::kInvalidPropertyValue, QStringLiteral("StdFont.Size"));
    change(size_, value);
}

Ref<StdFont> StdFont::Clone() const
{
    auto copy = makeRef<StdFont>();
    copy->name_ = name_;
    copy->size_ = size_;
    copy->italic_ = italic_;
    copy->underline_ = underline_;
    copy->strikethrough_ = strikethrough_;
    copy->weight_ = weight_;
    copy->charset_ = charset_;
    return copy;
}

gfx::Handle StdFont::handle() const
{
    if (!handle_) {
        gdi::LogFont lf;
        lf.height = -int32_t(std::lround(size_ * 96 / 72));
        lf.weight = weight_;
        lf.italic = italic_;
        lf.underline = underline_;
        lf.strikeOut = strikethrough_;
        lf.charSet = uint8_t(charset_);
        lf.faceName = name_.left(31);
        handle_ = gdi::createFontIndirect(lf);
    }
    return handle_;
}

void StdFont::dropHandle()
{
    if (handle_) gdi::deleteObject(handle_);
    handle_ = 0;
}

const MemberTable* StdFont::memberTable() const
{
    using bind::member;
    using F = StdFont;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Name", member(&F::Name), 0)
                                                         .let("Name", member(&F::LetName))
                                                         .get("Size", member(&F::Size), 2)
                                                         .let("Size", member(&F::LetSize))
                                                         .get("Bold", member(&F::Bold), 3)
                                                         .let("Bold", member(&F::LetBold))
                                                         .get("Italic", member(&F::Italic), 4)
                                                         .let("Italic", member(&F::LetItalic))
                                                         .get("Underline", member(&F::Underline), 5)
                                                         .let("Underline", member(&F::LetUnderline))
                                                         .get("Strikethrough", member(&F::Strikethrough), 6)
                                                         .let("Strikethrough", member(&F::LetStrikethrough))
                                                         .get("Weight", member(&F::Weight), 7)
                                                         .let("Weight", member(&F::LetWeight))
                                                         .get("Charset", member(&F::Charset), 8)
                                                         .let("Charset", member(&F::LetCharset))
                                                         .method("Clone", member(&F::Clone)));
    return &table;
}

}  // namespace pw
