#pragma once
// A label description: caption, font, colours, back style, border sides,
// one of twelve alignments, word wrap, a rotation and a rectangle relative
// to the origin it is drawn at. Layers draw it on their own surface or
// record it (qoLayerMacro::DrawLabel). Its accessors store and return the
// fields unchecked. A label made directly has every field zero or empty
// and no font; Global::NewLabel gives the defaults.

#include "layerdeck/Api.h"
#include "platform/Object.h"
#include "platform/StdFont.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>

namespace layerdeck {

enum qoAlignmentSettingsEnum : int32_t {
    qoAlignLeft = 0,
    qoAlignCenter = 1,
    qoAlignRight = 2,
    qoAlignLeftTop = 3,
    qoAlignLeftCenter = 4,
    qoAlignLeftBottom = 5,
    qoAlignCenterTop = 6,
    qoAlignCenterCenter = 7,
    qoAlignCenterBottom = 8,
    qoAlignRightTop = 9,
    qoAlignRightCenter = 10,
    qoAlignRightBottom = 11,
};

enum qoBorderEnum : int32_t {
    qoBorderLeft = 1,
    qoBorderTop = 2,
    qoBorderRight = 4,
    qoBorderBottom = 8,
    qoBorderAll = 15,
};

class LAYERDECK_API qoLabel : public virtual pw::Object {
public:
    // Every field copied, the font cloned.
    pw::Ref<qoLabel> Clone() const;

#define LAYERDECK_LABEL_FIELD(Type, Name, member) \
    Type Name() const { return f_.member; }       \
    void Let##Name(const Type& value) { f_.member = value; }
    LAYERDECK_LABEL_FIELD(int32_t, Escapement, escapement)
    LAYERDECK_LABEL_FIELD(int32_t, Alignment, alignment)
    LAYERDECK_LABEL_FIELD(int32_t, Appearance, appearance)
    LAYERDECK_LABEL_FIELD(bool, AutoSize, autoSize)
    LAYERDECK_LABEL_FIELD(int32_t, BackColor, backColor)
    LAYERDECK_LABEL_FIELD(int32_t, ForeColor, foreColor)
    LAYERDECK_LABEL_FIELD(int32_t, BackStyle, backStyle)
    LAYERDECK_LABEL_FIELD(int32_t, BorderStyle, borderStyle)
    LAYERDECK_LABEL_FIELD(int32_t, BorderColor, borderColor)
    LAYERDECK_LABEL_FIELD(int32_t, BorderLine, borderLine)
    LAYERDECK_LABEL_FIELD(int32_t, Border, border)
    LAYERDECK_LABEL_FIELD(QString, Caption, caption)
    LAYERDECK_LABEL_FIELD(bool, Enabled, enabled)
    LAYERDECK_LABEL_FIELD(int32_t, left, left)
    LAYERDECK_LABEL_FIELD(int32_t, Top, top)
    LAYERDECK_LABEL_FIELD(int32_t, Height, height)
    LAYERDECK_LABEL_FIELD(int32_t, Width, width)
    LAYERDECK_LABEL_FIELD(bool, WordWrap, wordWrap)
    LAYERDECK_LABEL_FIELD(QString, Tag, tag)
#undef LAYERDECK_LABEL_FIELD
    pw::Ref<pw::StdFont> Font() const { return f_.font; }
    // Let and set store the same reference.
    void LetFont(const pw::Ref<pw::StdFont>& value) { f_.font = value; }
    void SetFont(const pw::Ref<pw::StdFont>& value) { f_.font = value; }

    // Library-internal.
    // The defaults without a source; with one, its properties read by name
    // (an error of the source reaches the caller, the label then unchanged).
    void InitLabel(const pw::Variant& source = pw::Variant::missing());
    // Every field of other, the font cloned.
    void CopyFrom(const qoLabel& other);

    const pw::MemberTable* memberTable() const override;

private:
    struct Fields {
        int32_t escapement = 0, alignment = 0, appearance = 0;
        bool autoSize = false;
        int32_t backColor = 0, foreColor = 0, backStyle = 0, borderStyle = 0, borderColor = 0, borderLine = 0,
                border = 0;
        QString caption;
        bool enabled = false;
        pw::Ref<pw::StdFont> font;
        int32_t left = 0, top = 0, height = 0, width = 0;
        bool wordWrap = false;
        QString tag;
    };
    Fields f_;
};

}  // namespace layerdeck
