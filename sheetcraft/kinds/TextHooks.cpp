// The text's hooks: its drawing on its layer, the hand pointer of a tag in a
// package, and its property-grid rows.

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"

#include "layerdeck/layers/Enums.h"
#include "platform/Error.h"
#include "platform/StdFont.h"

namespace sheetcraft {

namespace {
using V = pw::Variant;

constexpr int32_t kHoverColour = 1395655;  // red 199, green 75, blue 21
constexpr int32_t kHandPointer = 16;
constexpr int32_t kMaxBorderWidth = 100;

// Font style bits of the text.
enum : int32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeout = 8 };

// PlAfterLoad creates the rows under these names, and PlPropertyValidate and PlPropertyChanged
// recognise them by the same constants. A literal used in one of those places instead could drift,
// and the edits of that row would then be missed.
const QString kTextRow = QStringLiteral("文本");
const QString kFontRow = QStringLiteral("字体");
const QString kAlignRow = QStringLiteral("水平对齐");
const QString kLineAlignRow = QStringLiteral("垂直对齐");
const QString kBackColorRow = QStringLiteral("背景色");
const QString kForeColorRow = QStringLiteral("前景色");
const QString kBorderWidthRow = QStringLiteral("边框宽度");
const QString kBorderStyleRow = QStringLiteral("边框样式");
const QString kBorderColorRow = QStringLiteral("边框颜色");

// Sets or clears one bit and keeps the rest: withBit(5, kUnderline, false) gives 1, so the
// underline goes and bold stays.
int32_t withBit(int32_t bits, int32_t bit, bool on) { return on ? (bits | bit) : (bits & ~bit); }

// A whole number from 0 to 100 written without a decimal point.
bool isBorderWidth(const V& value)
{
    // A value that cannot be turned into text is refused like a bad number, so the conversion
    // error does not leave the validation hook.
    QString text;
    try {
        text = value.toString();
    } catch (const pw::Error&) {
        return false;
    }
    // The point is refused before parsing, so "5.0" fails although its value is 5.
    if (text.contains(u'.')) return false;
    bool ok = false;
    // Blanks around the number are dropped, so " 7 " passes. Empty text does not parse, leaves ok
    // false and is refused.
    const double number = text.trimmed().toDouble(&ok);
    return ok && number >= 0 && number <= kMaxBorderWidth;
}

// Gives the font held by a grid value and never returns null: a value that is no object, or an
// object of another class, raises a type mismatch. PlPropertyChanged then stops before it reaches
// applyEdit.
pw::Ref<pw::StdFont> fontOf(const V& value)
{
    auto font = value.isObject() ? pw::refCast<pw::StdFont>(value.toObject()) : nullptr;
    if (!font) pw::raise(pw::err::kTypeMismatch, QStringLiteral("Text.PlPropertyChanged"));
    return font;
}
}  // namespace

void Text::DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy, int32_t lEditMode)
{
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    const int32_t b = BorderWidth();
    // The border is taken off on both sides: on a layer 200 wide with a border of 5, the text
    // starts at 5 and is 190 wide.
    const float left = float(b), top = float(b);
    // In double: a page file may give any border width.
    const float width = float(double(layer.Width()) - 2.0 * b), height = float(double(layer.Height()) - 2.0 * b);
    const V append(-1);
    const pw::Ref<layerdeck::qoLayerMacro> normal = layer.Macros(layerdeck::qoMAWNormarl, false);
    // Rich text is told apart by its ending alone: text ending in ".rtf", in any letter case, is
    // drawn as a file and anything else as content. With a layer width of 200 and a border of 5,
    // the file form gets 200 - 15 = 185 and the content form 190.
    if (rec_.isRichText) {
        // The file form keeps its historical width of three border widths less.
        if (rec_.text.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive))
            normal->DrawRitchTextFromFile(rec_.text, left, top, float(double(layer.Width()) - 2.0 * b * 1.5), height,
                                          append, append, append);
        else
            normal->DrawRitchText(rec_.text, left, top, width, height, append, append, append);
        // Leaving here means rich text gets no hover drawing, whatever its link.
        return;
    }
    // Both drawings go through this one lambda, so the hover text has the same font, alignment and
    // rectangle as the normal one and differs only in style and colour.
    auto drawString = [&](layerdeck::qoLayerMacro& list, int32_t style, int32_t colour) {
        list.DrawString(rec_.text, rec_.fontname, rec_.size, style, colour, rec_.alignment, rec_.lineAlignment, left,
                        top, width, height, -1, append, append, append);
    };
    drawString(*normal, rec_.style, rec_.foreColor);
    // The hover look is for linked text outside the new and edit modes; an action of 0 or below
    // counts as no link.
    if (lEditMode == qoNew || lEditMode == qoEdit || SuperLink()->Action() <= 0) return;
    // The tracking list repeats the whole text, so the normal drawing is turned off while the
    // mouse is over the layer. Otherwise the two colours would lie on top of each other.
    layer.DisableNormalDraw(layerdeck::qoLyOnTrack);
    drawString(*layer.Macros(layerdeck::qoMAWMouseTrack, false), rec_.style | kUnderline, kHoverColour);
}

void Text::AfterLoad(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy)
{
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    // The tag flag is tested first, so the designer and its provider are looked up for tags only.
    if (rec_.isTag && hooks::provider(hooks::designer(oUI))->Mode() == qoDataPvStorage)
        layer.LetMousePointer(kHandPointer);
}

void Text::PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oPl)
{
    IPropList& grid = hooks::grid(oPl);
    const QString content = QStringLiteral("内容"), style = QStringLiteral("样式"), colours = QStringLiteral("颜色"),
                  border = QStringLiteral("边框");
    hooks::addRow(grid, hooks::kNameRow, qoPTString, QStringLiteral("该文本的名称"), hooks::kMiscCategory, Name());
    // Rich text shows only its name and a fixed label in place of the content. The font,
    // alignment, colour and border rows below are for plain text.
    if (rec_.isRichText) {
        hooks::addRow(grid, kTextRow, qoPTLabel,
                      QStringLiteral("展现的内容，是段富文本，请使用扩展编辑功能，打开Word进行编辑"), content,
                      QStringLiteral("富文本"));
        return;
    }
    hooks::addRow(grid, kTextRow, qoPTString, QStringLiteral("展现的内容"), content, rec_.text);
    // The grid edits the font as one object, while the record keeps a name, a size and style bits.
    // A style of 5 shows as bold and underlined; PlPropertyChanged turns the object back into
    // bits.
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName(rec_.fontname);
    font->LetSize(rec_.size);
    font->LetBold(rec_.style & kBold);
    font->LetItalic(rec_.style & kItalic);
    font->LetStrikethrough(rec_.style & kStrikeout);
    font->LetUnderline(rec_.style & kUnderline);
    hooks::addRow(grid, kFontRow, qoPTFont, kFontRow, style, V(font));

    // Adds a row whose choices are numbered from 0 in list order. That number is the stored value,
    // so reordering a list would change the meaning of saved records: alignment 1 is the second
    // choice, "居中".
    auto enumRow = [&](const QString& name, const QString& description, const QString& category, int32_t value,
                       std::initializer_list<const char16_t*> choices) {
        const pw::Ref<IPropNode> row = grid.NewPropNode(name, qoPTEnum, description, category, value);
        row->ClearEnums();
        int32_t index = 0;
        for (const char16_t* choice : choices) row->AddEnum(index++, QString::fromUtf16(choice));
        grid.Properties()->Add(row);
    };
    enumRow(kAlignRow, QStringLiteral("水平对齐方式"), style, rec_.alignment, {u"居左", u"居中", u"居右"});
    enumRow(kLineAlignRow, QStringLiteral("垂直对齐方式"), style, rec_.lineAlignment, {u"居上", u"居中", u"居下"});
    hooks::addRow(grid, kBackColorRow, qoPTColor, kBackColorRow, colours, BackColor());
    hooks::addRow(grid, kForeColorRow, qoPTColor, kForeColorRow, colours, rec_.foreColor);
    hooks::addRow(grid, kBorderWidthRow, qoPTString, kBorderWidthRow, border, BorderWidth());
    enumRow(kBorderStyleRow, kBorderStyleRow, border, BorderStyle(),
            {u"Solid", u"Dash", u"Dot", u"DashDot", u"DashDotDot"});
    hooks::addRow(grid, kBorderColorRow, qoPTColor, kBorderColorRow, border, BorderColor());
}

void Text::PlPropertyValidate(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                              const pw::Ref<pw::Object>& property, const pw::Variant&, const pw::Variant& newValue,
                              bool& Cancel)
{
    // Cancel is assigned only for the rows tested here; for the others it keeps the caller's
    // value. A font value of another class is not cancelled either, and is met by fontOf when the
    // change is applied.
    const QString name = hooks::node(property).Name();
    if (name == kBorderWidthRow)
        Cancel = !isBorderWidth(newValue);
    else if (name == hooks::kNameRow)
        Cancel = newValue.toString().contains(u'|');
    else if (name == kFontRow && newValue.isObject())
        if (auto font = pw::refCast<pw::StdFont>(newValue.toObject())) Cancel = font->Name().contains(u'|');
}

void Text::PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                             const pw::Ref<pw::Object>& property)
{
    IDesigner& ui = hooks::designer(oUI);
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    IPropNode& row = hooks::node(property);
    // The setters work on a clone, so one that raises ends the method before applyEdit has started
    // the edit.
    const auto copy = pw::refCast<Text>(Clone(true));
    const V value = row.value();
    if (hooks::isRow(row, hooks::kNameRow))
        copy->LetName(value.toString());
    else if (hooks::isRow(row, kTextRow))
        copy->LetText(value.toString());
    else if (hooks::isRow(row, kAlignRow))
        copy->LetAlignment(value.toLong());
    else if (hooks::isRow(row, kLineAlignRow))
        copy->LetLineAlignment(value.toLong());
    else if (hooks::isRow(row, kFontRow)) {
        const pw::Ref<pw::StdFont> font = fontOf(value);
        copy->Letfontname(font->Name());
        // A standard font holds only sizes up to 32,767, so the single is
        // exact enough; one too small for a single is refused there (380),
        // before the edit, so nothing changes.
        copy->LetSize(float(font->Size()));
        // Starting from the current style keeps bits outside the four font flags: 17 with bold
        // turned off becomes 16.
        int32_t style = copy->style();
        style = withBit(style, kBold, font->Bold());
        style = withBit(style, kItalic, font->Italic());
        style = withBit(style, kStrikeout, font->Strikethrough());
        style = withBit(style, kUnderline, font->Underline());
        copy->Letstyle(style);
    } else if (hooks::isRow(row, kBackColorRow))
        copy->LetBackColor(value.toLong());
    else if (hooks::isRow(row, kForeColorRow))
        copy->LetForeColor(value.toLong());
    else if (hooks::isRow(row, kBorderWidthRow))
        copy->LetBorderWidth(value.toLong());
    else if (hooks::isRow(row, kBorderStyleRow))
        copy->LetBorderStyle(value.toLong());
    else if (hooks::isRow(row, kBorderColorRow))
        copy->LetBorderColor(value.toLong());
    // Old and new state are handed over together as this text and its edited copy. A row that
    // matched no branch arrives here with a copy that no setter touched.
    hooks::applyEdit(ui, layer, *this, copy);
}

}  // namespace sheetcraft
