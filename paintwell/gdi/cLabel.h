#pragma once
// A text label's description: text, colours, border, font, alignment,
// position and size. It only stores the values (every let stores what it is
// given, unchecked) and copies itself; it draws nothing.
//
// Defaults: caption "标题", 200 × 25 at (0, 0), centred (alignment 1) at the
// top (line alignment 0), button-face background and button-text colour,
// a fixed single blue border on all four sides, solid, transparency alpha
// 128, enabled, no word wrap, and a new standard font of 15 points, bold.
//
// The font is held by reference: a font set with let or set is shared with
// whoever set it. A clone gets a copy of the font of its own.

#include "paintwell/Api.h"
#include "platform/Object.h"
#include "platform/StdFont.h"

#include <QString>

#include <cstdint>

namespace paintwell {

class PAINTWELL_API cLabel : public virtual pw::Object {
public:
    cLabel();

    pw::Ref<cLabel> Clone() const;

    int32_t Escapement() const { return p_.escapement; }
    void LetEscapement(int32_t v) { p_.escapement = v; }
    int32_t Alignment() const { return p_.alignment; }
    void LetAlignment(int32_t v) { p_.alignment = v; }
    int32_t LineAlignment() const { return p_.lineAlignment; }
    void LetLineAlignment(int32_t v) { p_.lineAlignment = v; }
    bool AutoSize() const { return p_.autoSize; }
    void LetAutoSize(bool v) { p_.autoSize = v; }
    int32_t BackColor() const { return p_.backColor; }
    void LetBackColor(int32_t v) { p_.backColor = v; }
    int32_t ForeColor() const { return p_.foreColor; }
    void LetForeColor(int32_t v) { p_.foreColor = v; }
    int32_t BorderStyle() const { return p_.borderStyle; }
    void LetBorderStyle(int32_t v) { p_.borderStyle = v; }
    int32_t BorderColor() const { return p_.borderColor; }
    void LetBorderColor(int32_t v) { p_.borderColor = v; }
    int32_t BorderLine() const { return p_.borderLine; }
    void LetBorderLine(int32_t v) { p_.borderLine = v; }
    int32_t Border() const { return p_.border; }
    void LetBorder(int32_t v) { p_.border = v; }
    QString Caption() const { return p_.caption; }
    void LetCaption(const QString& v) { p_.caption = v; }
    bool Enabled() const { return p_.enabled; }
    void LetEnabled(bool v) { p_.enabled = v; }
    pw::Ref<pw::StdFont> font() const { return p_.font; }
    void LetFont(const pw::Ref<pw::StdFont>& v) { p_.font = v; }
    int32_t Left() const { return p_.left; }
    void LetLeft(int32_t v) { p_.left = v; }
    int32_t Top() const { return p_.top; }
    void LetTop(int32_t v) { p_.top = v; }
    int32_t Height() const { return p_.height; }
    void LetHeight(int32_t v) { p_.height = v; }
    int32_t Width() const { return p_.width; }
    void LetWidth(int32_t v) { p_.width = v; }
    bool WordWrap() const { return p_.wordWrap; }
    void LetWordWrap(bool v) { p_.wordWrap = v; }
    QString Tag() const { return p_.tag; }
    void LetTag(const QString& v) { p_.tag = v; }
    uint8_t TransparentAlpha() const { return p_.transparentAlpha; }
    void LetTransparentAlpha(uint8_t v) { p_.transparentAlpha = v; }

    // Library-internal: every property of another label, with a copy of its font.
    void CopyFrom(const cLabel& other);

    const pw::MemberTable* memberTable() const override;

private:
    struct Properties {
        int32_t alignment = 1;
        int32_t lineAlignment = 0;
        bool autoSize = false;
        uint8_t transparentAlpha = 128;
        int32_t backColor = int32_t(0x8000000F);
        int32_t foreColor = int32_t(0x80000012);
        int32_t borderStyle = 1;
        int32_t borderColor = 0xFF0000;
        int32_t borderLine = 0;
        int32_t border = 15;
        QString caption = QStringLiteral("标题");
        bool enabled = true;
        pw::Ref<pw::StdFont> font;
        int32_t left = 0;
        int32_t top = 0;
        int32_t height = 25;
        int32_t width = 200;
        bool wordWrap = false;
        int32_t escapement = 0;
        QString tag;
    };
    Properties p_;
};

}  // namespace paintwell
