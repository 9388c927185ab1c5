#pragma once
// The standard font value: a counted object (so several owners can share
// one by reference) with a face name, a size in points, bold, italic,
// underline, strikethrough, weight and character set. A new font is that
// of a new DC: "宋体" at 9 points, weight 400, GB2312 (134).
//
// Bold and weight are one attribute: Bold is a weight of 550 or more, and
// setting it makes the weight 700 or 400. Clone makes an independent copy.
// Handle gives a GDI font of the current attributes for the DC calls; the
// font owns it and makes a new one after an attribute changed.
//
// Late-bound callers create it by name as "StdOle.StdFont" and reach the
// attributes by the standard font dispatch ids: Name 0 (the default
// member), Size 2, Bold 3, Italic 4, Underline 5, Strikethrough 6,
// Weight 7, Charset 8.

#include "platform/Api.h"
#include "platform/Object.h"
#include "platform/graphics/HandleTable.h"

#include <QString>

#include <algorithm>

namespace pw {

class PW_PLATFORM_API StdFont : public virtual Object {
public:
    static constexpr const char kLibraryName[] = "StdOle";
    ~StdFont() override;

    QString Name() const { return name_; }
    void LetName(const QString& value) { change(name_, value); }
    double Size() const { return size_; }
    // A size no surface can show (not above 0, or past 32,767) raises
    // 380, changing nothing.
    void LetSize(double value);
    bool Bold() const { return weight_ >= 550; }
    void LetBold(bool value) { change(weight_, int16_t(value ? 700 : 400)); }
    bool Italic() const { return italic_; }
    void LetItalic(bool value) { change(italic_, value); }
    bool Underline() const { return underline_; }
    void LetUnderline(bool value) { change(underline_, value); }
    bool Strikethrough() const { return strikethrough_; }
    void LetStrikethrough(bool value) { change(strikethrough_, value); }
    int16_t Weight() const { return weight_; }
    // Clamped to 0–1000, as GDI's weights.
    void LetWeight(int16_t value) { change(weight_, int16_t(std::clamp<int>(value, 0, 1000))); }
    int16_t Charset() const { return charset_; }
    void LetCharset(int16_t value) { change(charset_, value); }
    Ref<StdFont> Clone() const;

    // A GDI font of these attributes (height: the size at 96 DPI, rounded).
    gfx::Handle handle() const;

    const MemberTable* memberTable() const override;

private:
    template <class T>
    void change(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        dropHandle();
    }
    void dropHandle();

    QString name_ = QStringLiteral("宋体");
    double size_ = 9;
    bool italic_ = false;
    bool underline_ = false;
    bool strikethrough_ = false;
    int16_t weight_ = 400;
    int16_t charset_ = 134;
    mutable gfx::Handle handle_ = 0;
};

}  // namespace pw
