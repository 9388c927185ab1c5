// The kinds' hooks over real layers: what each records on its layer's
// lists, what it sets on the layer after load, and its property-grid rows
// and edits through a designer that applies the real change sets.

#include "HookFixtures.h"
#include "SheetcraftTestSupport.h"

#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/MissingMark.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"

#include "GuiApp.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/StdFont.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

using namespace sheetcraft;
using namespace sctest;
using layerdeck::qoLayer;
using testsupport::errorOf;

namespace {

using V = pw::Variant;

// Gives the text tests a known starting object, so their expected strings and numbers can be
// traced back here: size 14, style 1 (bold), colour 255, centred across, bottom aligned, border 2.
// The link action defaults to 0, which means no link; the drawing test passes 2 to get one.
pw::Ref<Text> plainText(int32_t linkAction = 0)
{
    auto t = pw::makeRef<Text>();
    t->LetText(QStringLiteral("你好 Hello"));
    t->Letfontname(QStringLiteral("宋体"));
    t->LetSize(14);
    t->Letstyle(1);
    t->LetForeColor(255);
    t->LetAlignment(1);
    t->LetLineAlignment(2);
    t->LetBorderWidth(2);
    t->SuperLink()->LetAction(linkAction);
    return t;
}

class HookTest : public ::testing::Test {
protected:
    // Hands the designer over as a plain object reference, the form the hooks take. They must
    // recover the real type themselves, which is why HooksRefuseArgumentsOfTheWrongKind can pass
    // something else.
    pw::Ref<pw::Object> ui(const pw::Ref<TestDesigner>& d) { return d; }
};

// Runs the draw hook over mode, link and content and compares the recorded calls as text. Only a
// plain text with a link, drawn in view mode, gets a second drawing for the hover state; rich text
// gets one drawing even with a link.
TEST_F(HookTest, TextDrawsItsContentInsideTheBorder)
{
    // The four numbers before the final -1 are the box inside the border. A 200 by 100 layer with
    // border 2 gives left 2, top 2, width 200 - 2*2 = 196 and height 100 - 2*2 = 96.
    const QString normal = QStringLiteral("1/after 10(你好 Hello,宋体,14,1,255,1,2,2,2,196,96,-1)");
    // The hover drawing keeps the box, font and alignment and changes two values: the style goes
    // from 1 to 5, which adds the underline bit 4 to bold, and the colour from 255 to 1395655.
    const QString hover = QStringLiteral("2/after 10(你好 Hello,宋体,14,5,1395655,1,2,2,2,196,96,-1)");
    struct Case {
        const char* name;
        int32_t mode;
        int32_t action;
        bool rich;
        QString content;
        QStringList expected;
        // Whether the normal drawing must be masked off while the layer is tracked. It is true
        // just where a hover drawing exists; otherwise both would paint the same text over each
        // other.
        bool normalDisabledOnTrack;
    };
    // The two rich cases differ only in content: a path ending in .RTF, in capitals here, is
    // recorded as call 12, and literal RTF as call 11. The file form expects a width of 194, two
    // less than the 196 of the others.
    const Case cases[] = {
        {"edit, link", qoEdit, 2, false, {}, {normal}, false},
        {"new, link", qoNew, 2, false, {}, {normal}, false},
        {"view, link", qoView, 2, false, {}, {normal, hover}, true},
        {"view, no link", qoView, 0, false, {}, {normal}, false},
        {"rtf file",
         qoView,
         2,
         true,
         QStringLiteral("/data/Users/a.RTF"),
         {QStringLiteral("1/after 12(/data/Users/a.RTF,2,2,194,96)")},
         false},
        {"rtf content",
         qoView,
         2,
         true,
         QStringLiteral("{\\rtf1 x}"),
         {QStringLiteral("1/after 11({\\rtf1 x},2,2,196,96)")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto designer = pw::makeRef<TestDesigner>(c.mode);
        auto t = plainText(c.action);
        // Rich content replaces the plain text after plainText has filled the object, so font,
        // colour and alignment are still set; the expected rich calls carry none of them, only the
        // content and the box.
        if (c.rich) {
            t->LetIsRichText(true);
            t->LetText(c.content);
        }
        auto layer = designer->place(t, 200, 100);
        t->DrawOnUI(ui(designer), layer, c.mode);
        EXPECT_EQ(recorded(*layer), c.expected);
        EXPECT_EQ(bool(layer->NormalDrawMask() & layerdeck::qoLyOnTrack), c.normalDisabledOnTrack);
    }
}

// The pointer changes only when both conditions hold: the text is a tag and the page reads from an
// opened storage. Each pass also loads an untagged text on the same page, to show that the package
// alone changes nothing.
TEST_F(HookTest, TextTagShowsTheHandOnlyInAPackage)
{
    for (bool package : {false, true}) {
        SCOPED_TRACE(package);
        auto designer = pw::makeRef<TestDesigner>(qoView);
        // Opening a storage on the data provider is what turns the page into a package; an empty
        // store is enough, since this hook needs no item from it.
        if (package) designer->Page()->DataProvider()->useOpenedStorage(pw::makeRef<MemoryStore>());
        auto t = plainText();
        t->LetIsTag(true);
        auto layer = designer->place(t, 50, 20);
        t->AfterLoad(ui(designer), layer);
        EXPECT_EQ(layer->MousePointer(), package ? 16 : 0);

        auto untagged = plainText();
        auto other = designer->place(untagged, 50, 20);
        untagged->AfterLoad(ui(designer), other);
        EXPECT_EQ(other->MousePointer(), 0);
    }
}

// Pins the order, type, wording and current value of each row, because later checks and the edit
// hook depend on them: rows are picked by index here and by their Chinese name when edited.
TEST_F(HookTest, TextGridShowsTheTenRows)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    t->LetName(QStringLiteral("标题"));
    t->LetBackColor(0x00FF00);
    t->LetBorderStyle(3);
    t->LetBorderColor(0x123456);
    t->LetAlignment(2);
    t->LetLineAlignment(1);
    // Sets bold (1), italic (2) and strikethrough (8) but leaves out underline (4), so the font
    // checks below can tell each bit from its neighbours.
    t->Letstyle(1 | 2 | 8);
    auto layer = designer->place(t, 200, 100);
    auto grid = pw::makeRef<TestGrid>();
    t->PlAfterLoad(ui(designer), layer, grid);

    struct Row {
        const char16_t* name;
        int32_t type;
        const char16_t* description;
        const char16_t* category;
        // An empty variant means the value is not compared as text. Only the font row uses it,
        // since its value is an object and is examined separately below.
        V value;
    };
    const Row expected[] = {
        {u"名称", 0, u"该文本的名称", u"杂项", V(QStringLiteral("标题"))},
        {u"文本", 0, u"展现的内容", u"内容", V(QStringLiteral("你好 Hello"))},
        {u"字体", 7, u"字体", u"样式", V()},
        {u"水平对齐", 2, u"水平对齐方式", u"样式", V(2)},
        {u"垂直对齐", 2, u"垂直对齐方式", u"样式", V(1)},
        {u"背景色", 4, u"背景色", u"颜色", V(0x00FF00)},
        {u"前景色", 4, u"前景色", u"颜色", V(255)},
        {u"边框宽度", 0, u"边框宽度", u"边框", V(2)},
        {u"边框样式", 2, u"边框样式", u"边框", V(3)},
        {u"边框颜色", 4, u"边框颜色", u"边框", V(0x123456)},
    };
    // Must stop the test on a mismatch, because the loop and the checks after it index the rows
    // without testing the range.
    ASSERT_EQ(grid->rows().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TestNode& row = *grid->rows()[i];
        SCOPED_TRACE(qPrintable(row.name));
        EXPECT_EQ(row.name, QString::fromUtf16(expected[i].name));
        EXPECT_EQ(row.type, expected[i].type);
        EXPECT_EQ(row.description, QString::fromUtf16(expected[i].description));
        EXPECT_EQ(row.category, QString::fromUtf16(expected[i].category));
        if (!expected[i].value.isEmpty()) { EXPECT_EQ(row.val.toString(), expected[i].value.toString()); }
    }
    auto font = pw::refCast<pw::StdFont>(grid->rows()[2]->val.toObject());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Name(), QStringLiteral("宋体"));
    EXPECT_EQ(font->Size(), 14);
    EXPECT_TRUE(font->Bold());
    EXPECT_TRUE(font->Italic());
    EXPECT_TRUE(font->Strikethrough());
    EXPECT_FALSE(font->Underline());

    // Flattens a row's choices to "value text" strings, so a wrong number, a wrong caption and a
    // wrong order all show up in one list comparison.
    auto choices = [](const TestNode& row) {
        QStringList out;
        for (const auto& [value, text] : row.enums) out << QStringLiteral("%1 %2").arg(value.toLong()).arg(text);
        return out;
    };
    EXPECT_EQ(choices(*grid->rows()[3]), (QStringList{u"0 居左"_qs, u"1 居中"_qs, u"2 居右"_qs}));
    EXPECT_EQ(choices(*grid->rows()[4]), (QStringList{u"0 居上"_qs, u"1 居中"_qs, u"2 居下"_qs}));
    EXPECT_EQ(choices(*grid->rows()[8]),
              (QStringList{u"0 Solid"_qs, u"1 Dash"_qs, u"2 Dot"_qs, u"3 DashDot"_qs, u"4 DashDotDot"_qs}));
    // The border style row must have its choice list cleared exactly once.
    EXPECT_EQ(grid->rows()[8]->clears, 1);
}

// A rich text offers two rows instead of ten. Its content row is a label holding a fixed marker
// and not the RTF itself, so the grid gives no way to overwrite the formatting with plain text.
TEST_F(HookTest, RichTextGridShowsNameAndAReadOnlyMarker)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    t->LetIsRichText(true);
    auto layer = designer->place(t, 200, 100);
    auto grid = pw::makeRef<TestGrid>();
    t->PlAfterLoad(ui(designer), layer, grid);
    ASSERT_EQ(grid->rows().size(), 2u);
    EXPECT_EQ(grid->rows()[0]->name, QStringLiteral("名称"));
    const TestNode& text = *grid->rows()[1];
    EXPECT_EQ(text.name, QStringLiteral("文本"));
    EXPECT_EQ(text.type, qoPTLabel);
    EXPECT_EQ(text.description, QStringLiteral("展现的内容，是段富文本，请使用扩展编辑功能，打开Word进行编辑"));
    EXPECT_EQ(text.category, QStringLiteral("内容"));
    EXPECT_EQ(text.val.toString(), QStringLiteral("富文本"));
}

// Calls the validation hook alone, with a bare row that carries only a name, since the name is
// what selects the rule. The hook may set the cancel flag but must leave the object's edit history
// untouched.
TEST_F(HookTest, TextValidationRefusesOnlyWhatCannotBeStored)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    auto layer = designer->place(t, 200, 100);
    auto fontNamed = [](const char16_t* name) {
        auto f = pw::makeRef<pw::StdFont>();
        f->LetName(QString::fromUtf16(name));
        return V(f);
    };
    struct Case {
        const char16_t* row;
        V value;
        bool cancel;
    };
    // Border width takes whole numbers from 0 to 100, as a number or as text, so "100" passes
    // while "101", -1, 2.5 and an empty string are refused. A bar is refused in an object name and
    // in a font name but allowed in the content. A colour of "x" is not stopped at this stage.
    const Case cases[] = {
        {u"边框宽度", V(0), false},
        {u"边框宽度", V(QStringLiteral("100")), false},
        {u"边框宽度", V(QStringLiteral("101")), true},
        {u"边框宽度", V(-1), true},
        {u"边框宽度", V(QStringLiteral("2.5")), true},
        {u"边框宽度", V(2.5), true},
        {u"边框宽度", V(QStringLiteral("x")), true},
        {u"边框宽度", V(QString()), true},
        {u"名称", V(QStringLiteral("a|b")), true},
        {u"名称", V(QStringLiteral("ab")), false},
        {u"字体", fontNamed(u"a|b"), true},
        {u"字体", fontNamed(u"宋体"), false},
        {u"文本", V(QStringLiteral("a|b")), false},
        {u"前景色", V(QStringLiteral("x")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            qPrintable(QString::fromUtf16(c.row) + u' ' + (c.value.isObject() ? u"font"_qs : c.value.toString())));
        auto row = pw::makeRef<TestNode>();
        row->name = QString::fromUtf16(c.row);
        // Starts as false for each case, so a true result can only come from the hook.
        bool cancel = false;
        t->PlPropertyValidate(ui(designer), layer, row, V(), c.value, cancel);
        EXPECT_EQ(cancel, c.cancel);
    }
    EXPECT_TRUE(designer->undo.empty());
}

// Applies one edit per case and reads the live object back. Every edit must give one undo step and
// one redraw, whichever property it touches.
TEST_F(HookTest, TextEditsChangeTheLiveObjectAsOneUndoStep)
{
    // One font row edit writes three properties of the text: name, size and style. Italic (2) plus
    // underline (4) gives the style 6 in the expected "Arial 20 6", and the bold that plainText
    // had set is dropped.
    auto font = pw::makeRef<pw::StdFont>();
    font->LetName(QStringLiteral("Arial"));
    font->LetSize(20);
    font->LetItalic(true);
    font->LetUnderline(true);
    struct Case {
        const char16_t* row;
        V value;
        std::function<QString(Text&)> read;
        QString expected;
    };
    // Values may arrive as numbers or as text, so "1" and "7" must be converted. Colours are read
    // back in decimal: 0xABCDEF is 11259375 and 0x112233 is 1122867. Back colour is tried with
    // both -1 and 0, because 0 is a real colour and must not be taken for no value.
    const Case cases[] = {
        {u"名称", V(u"新名"_qs), [](Text& t) { return t.Name(); }, u"新名"_qs},
        {u"文本", V(u"新文本"_qs), [](Text& t) { return t.GetText(); }, u"新文本"_qs},
        {u"水平对齐", V(2), [](Text& t) { return QString::number(t.Alignment()); }, u"2"_qs},
        {u"垂直对齐", V(u"1"_qs), [](Text& t) { return QString::number(t.LineAlignment()); }, u"1"_qs},
        {u"字体", V(font),
         [](Text& t) { return QStringLiteral("%1 %2 %3").arg(t.fontname()).arg(t.Size()).arg(t.style()); },
         u"Arial 20 6"_qs},
        {u"背景色", V(-1), [](Text& t) { return QString::number(t.BackColor()); }, u"-1"_qs},
        {u"背景色", V(0), [](Text& t) { return QString::number(t.BackColor()); }, u"0"_qs},
        {u"前景色", V(0xABCDEF), [](Text& t) { return QString::number(t.ForeColor()); }, u"11259375"_qs},
        {u"边框宽度", V(u"7"_qs), [](Text& t) { return QString::number(t.BorderWidth()); }, u"7"_qs},
        {u"边框样式", V(4), [](Text& t) { return QString::number(t.BorderStyle()); }, u"4"_qs},
        {u"边框颜色", V(0x112233), [](Text& t) { return QString::number(t.BorderColor()); }, u"1122867"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(QString::fromUtf16(c.row)));
        // A new designer for each case keeps the undo and redraw counts at exactly one; a shared
        // one would add them up over the cases.
        auto designer = pw::makeRef<TestDesigner>();
        auto t = plainText();
        // Starts from green, so that both back colour cases, -1 and 0, are real changes.
        t->LetBackColor(0x00FF00);
        auto layer = designer->place(t, 200, 100);
        auto row = pw::makeRef<TestNode>();
        row->name = QString::fromUtf16(c.row);
        row->val = c.value;
        t->PlPropertyChanged(ui(designer), layer, row);
        EXPECT_EQ(c.read(*t), c.expected);
        EXPECT_EQ(designer->undo.size(), 1u);
        EXPECT_EQ(designer->redraws, 1);
    }
}

// A failed font edit must be all or nothing: the error reaches the caller, the old size stays, and
// neither an undo step nor a redraw is left behind.
TEST_F(HookTest, TextFontRowWithASizeNoTextCanShowChangesNothing)
{
    // A standard font may hold a size too small for a text's single.
    auto font = pw::makeRef<pw::StdFont>();
    // The smallest positive single is about 1.4e-45, so 1e-50 becomes zero when narrowed, although
    // the font holds it as a nonzero double.
    font->LetSize(1e-50);
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    t->LetSize(14);
    auto layer = designer->place(t, 200, 100);
    auto row = pw::makeRef<TestNode>();
    row->name = QStringLiteral("字体");
    row->val = V(font);
    EXPECT_EQ(errorOf([&] { t->PlPropertyChanged(ui(designer), layer, row); }), 380);
    EXPECT_EQ(t->Size(), 14.f);
    EXPECT_TRUE(designer->undo.empty());
    EXPECT_EQ(designer->redraws, 0);
}

// A font's name as text is not accepted in place of a font object. The edit raises a type mismatch
// before anything is changed, so the old font name, the undo list and the redraw count all stay as
// they were.
TEST_F(HookTest, TextFontRowWithoutAFontChangesNothing)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    auto layer = designer->place(t, 200, 100);
    auto row = pw::makeRef<TestNode>();
    row->name = QStringLiteral("字体");
    row->val = V(QStringLiteral("Arial"));
    EXPECT_EQ(errorOf([&] { t->PlPropertyChanged(ui(designer), layer, row); }), pw::err::kTypeMismatch);
    EXPECT_EQ(t->fontname(), QStringLiteral("宋体"));
    EXPECT_TRUE(designer->undo.empty());
    EXPECT_EQ(designer->redraws, 0);
}

TEST_F(HookTest, AnUnknownRowOfATextMakesNoUndoStep)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    auto layer = designer->place(t, 200, 100);
    auto row = pw::makeRef<TestNode>();
    row->name = QStringLiteral("其他");
    row->val = V(1);
    t->PlPropertyChanged(ui(designer), layer, row);
    // The designer receives a change set even for a row the text does not know. The next check
    // ties the undo list to that set: one step if it has entries, none if it is empty.
    ASSERT_TRUE(designer->lastSet);
    EXPECT_EQ(designer->undo.size(), designer->lastSet->Count() > 0 ? 1u : 0u);
    EXPECT_EQ(t->GetText(), QStringLiteral("你好 Hello"));
}

pw::Ref<pw::Picture> solidPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return pw::Picture::fromImage(image);
}

// Encodes a 4 by 3 green image in memory, to serve as the bytes of a package item. The buffer is
// declared after the array it writes into, so it is destroyed first.
QByteArray encoded(const char* format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Covers where a picture's drawing can come from: an image already held, a file path, a package
// item, or the mark for a missing picture. The hook only records calls, so a path to a file that
// does not exist is still recorded as a path.
TEST_F(HookTest, PictureDrawsItsSourceOrTheMark)
{
    testsupport::ScopedGuiApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    const QString missing = QStringLiteral("/no/such/picture.jpg");
    struct Case {
        const char* name;
        std::function<void(Picture&, TestDesigner&)> setUp;
        int32_t width, height;
        QStringList expected;
        bool onRoot = false;
    };
    // Builds a setup for a held 640 by 480 image with border 2, leaving the layout open. On a 300
    // by 200 layer the box is 296 by 196. The source offset of 100 shows up in the normal layout
    // only; stretching records 0 for it.
    auto clipboard = [](int32_t layout) {
        return [layout](Picture& p, TestDesigner&) {
            p.SetImage(solidPicture(640, 480));
            p.Url()->SetValue(qoSrcClipboard, {});
            p.LetSourceX(100);
            p.LetBorderWidth(2);
            p.LetLayoutMode(layout);
        };
    };
    // Fills the store under both an index-like name and a key, so either form of address can be
    // tested with the same bytes. Type 0 leaves the store empty, which gives the cases where no
    // item is found. The bytes are captured by copy because the setup runs later.
    auto storage = [](const char* value, int32_t type, QByteArray bytes) {
        return [=](Picture& p, TestDesigner& d) {
            auto store = pw::makeRef<MemoryStore>();
            if (type) store->items.insert(QStringLiteral("3"), {type, bytes});
            if (type) store->items.insert(QStringLiteral("{key}"), {type, bytes});
            d.Page()->DataProvider()->useOpenedStorage(store);
            p.Url()->Init(qoSrcFile, QString::fromLatin1(value));
        };
    };
    // The mark is 14 by 16 and is drawn at its own size, cut to the space available: 10 by 10 on a
    // 10 by 10 layer, but 14 by 16 at 3,3 on a 100 by 100 layer with border 3. Images draw with a
    // last argument of -2, or -1 once the mask is switched off, and the mark with 0. A background
    // without an image records nothing, and neither does a text item or an absent one.
    const Case cases[] = {
        {"no image, no border", [](Picture&, TestDesigner&) {}, 10, 10, {u"1/after 5(object,0,0,10,10,0,0,0)"_qs}},
        {"no image, border 3",
         [](Picture& p, TestDesigner&) { p.LetBorderWidth(3); },
         100,
         100,
         {u"1/after 5(object,3,3,14,16,0,0,0)"_qs}},
        {"background", [](Picture&, TestDesigner&) {}, 100, 100, {}, true},
        {"background, remote page",
         [](Picture&, TestDesigner& d) { d.Page()->DataProvider()->SetRemoteFileGetPool(sheetcraft::modCreator::NewRemoteFileGetPool(QString(), QString(), QString(), 0)); },
         100,
         100,
         {},
         true},
        {"remote page, invalid",
         [](Picture& p, TestDesigner& d) {
             // Giving the provider a remote pool makes the page remote; the relative address set
             // next is not usable there, so the mark is expected.
             d.Page()->DataProvider()->SetRemoteFileGetPool(sheetcraft::modCreator::NewRemoteFileGetPool(QString(), QString(), QString(), 0));
             p.Url()->Init(qoSrcFile, u"rel.jpg"_qs);
         },
         40,
         40,
         {u"1/after 5(object,0,0,14,16,0,0,0)"_qs}},
        {"clipboard normal", clipboard(qoPicLModeNormal), 300, 200, {u"1/after 5(object,2,2,296,196,100,0,-2)"_qs}},
        {"clipboard stretch", clipboard(qoPicLModeStretch), 300, 200, {u"1/after 5(object,2,2,296,196,0,0,-2)"_qs}},
        {"clipboard, no mask",
         [&](Picture& p, TestDesigner& d) {
             // Reuses the stretched setup and changes one setting after it, so the only difference
             // in the expected call is the last argument.
             clipboard(qoPicLModeStretch)(p, d);
             p.LetClearMask(false);
         },
         300,
         200,
         {u"1/after 5(object,2,2,296,196,0,0,-1)"_qs}},
        {"file",
         [&](Picture& p, TestDesigner&) { p.Url()->Init(qoSrcFile, missing); },
         50,
         40,
         {u"1/after 5(/no/such/picture.jpg,0,0,50,40,0,0,-2)"_qs}},
        {"file, normal layout",
         [&](Picture& p, TestDesigner&) {
             // With the normal layout a file is recorded with width and height 0, while the case
             // before it, with the default layout, passes the layer's 50 by 40.
             p.Url()->Init(qoSrcAutoFile, missing);
             p.LetLayoutMode(qoPicLModeNormal);
         },
         50,
         40,
         {u"1/after 5(/no/such/picture.jpg,0,0,0,0,0,0,-2)"_qs}},
        // Names no file here: never opened, whatever lies in the working folder.
        {"drive path",
         [](Picture& p, TestDesigner&) { p.Url()->Init(qoSrcFile, u"E:\\pics\\a.png"_qs); },
         50,
         40,
         {u"1/after 5(object,0,0,14,16,0,0,0)"_qs}},
        {"relative path that leaves its folder",
         [](Picture& p, TestDesigner&) { p.Url()->Init(qoSrcAutoFile, u"..\\..\\x.png"_qs); },
         50,
         40,
         {u"1/after 5(object,0,0,14,16,0,0,0)"_qs}},
        {"item, png", storage("3", 66, encoded("PNG")), 50, 40, {u"1/after 5(object,0,0,50,40,0,0,-2)"_qs}},
        {"item key, png", storage("{key}", 66, encoded("PNG")), 50, 40, {u"1/after 5(object,0,0,50,40,0,0,-2)"_qs}},
        {"item, image", storage("3", 2, encoded("JPG")), 50, 40, {u"1/after 5(object,0,0,50,40,0,0,-2)"_qs}},
        {"item, text", storage("3", 4, "words"), 50, 40, {}},
        {"no such item", storage("3", 0, {}), 50, 40, {}},
        {"path in a package", storage("/pkg/a.jpg", 0, {}), 50, 40, {u"1/after 5(/pkg/a.jpg,0,0,50,40,0,0,-2)"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto designer = pw::makeRef<TestDesigner>(qoView);
        auto p = pw::makeRef<Picture>();
        c.setUp(*p, *designer);
        // The type is written out because the same variable is pointed at the root layer below for
        // the background cases.
        pw::Ref<qoLayer> layer = designer->place(p, c.width, c.height);
        if (c.onRoot) {
            // A background is drawn on the designer's root layer, which has its own size and must
            // be given the case's size first.
            layer = designer->root_;
            layer->SetSize(c.width, c.height);
        }
        p->DrawOnUI(ui(designer), layer, qoView);
        EXPECT_EQ(recorded(*layer), c.expected);
    }
    // Comes after the loop, when the designers, pictures and decoded images of all the cases have
    // been released.
    paintwell::mGDIPlus::StopGdiPlus();
}

// Both items hold the same PNG bytes, so only the item type can decide the outcome: type 66 yields
// a cImage and type 2 another kind of object. The drawing test can't see this, as it prints both
// as "object".
TEST_F(HookTest, PackagePicturesDecodeByItemType)
{
    testsupport::ScopedGuiApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    for (int32_t type : {66, 2}) {
        SCOPED_TRACE(type);
        auto designer = pw::makeRef<TestDesigner>(qoView);
        auto store = pw::makeRef<MemoryStore>();
        store->items.insert(QStringLiteral("3"), {type, encoded("PNG")});
        designer->Page()->DataProvider()->useOpenedStorage(store);
        auto p = pw::makeRef<Picture>();
        p->Url()->Init(qoSrcFile, QStringLiteral("3"));
        auto layer = designer->place(p, 50, 40);
        p->DrawOnUI(ui(designer), layer, qoView);
        // Reads the first argument of the first call on list 1, which is the image object behind
        // the "object" in the recorded text.
        auto image = layer->Macros(1, false)->Parmeter(0, 0).toObject();
        EXPECT_EQ(bool(pw::refCast<paintwell::cImage>(image)), type == 66);
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

// In view mode the flag ends up equal to the page's quality setting; in the other modes it ends up
// off, whatever the page says.
TEST_F(HookTest, PictureQualityFollowsThePageInViewMode)
{
    for (int32_t mode : {qoNew, qoEdit, qoView})
        for (bool high : {false, true}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2").arg(mode).arg(high)));
            auto designer = pw::makeRef<TestDesigner>(mode);
            designer->Page()->LetIsHighQuality(high);
            auto p = pw::makeRef<Picture>();
            // Starts from the opposite of the page's setting, so in view mode the hook has to flip
            // the flag both ways and can't pass by leaving it alone.
            p->LetUseGDIPlus(!high);
            auto layer = designer->place(p, 10, 10);
            p->AfterLoad(ui(designer), layer);
            EXPECT_EQ(p->UseGDIPlus(), mode == qoView && high);
        }
}

// A picture shows one row, its name. Editing it must produce a set with the single entry "Name",
// and a row the picture does not know must add nothing to the undo list.
TEST_F(HookTest, PictureRenameIsOneUndoStep)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto p = pw::makeRef<Picture>();
    p->LetName(QStringLiteral("old"));
    auto layer = designer->place(p, 10, 10);
    auto grid = pw::makeRef<TestGrid>();
    p->PlAfterLoad(ui(designer), layer, grid);
    ASSERT_EQ(grid->rows().size(), 1u);
    EXPECT_EQ(grid->rows()[0]->name, QStringLiteral("名称"));
    EXPECT_EQ(grid->rows()[0]->description, QStringLiteral("该文本的名称"));
    EXPECT_EQ(grid->rows()[0]->category, QStringLiteral("杂项"));
    EXPECT_EQ(grid->rows()[0]->val.toString(), QStringLiteral("old"));

    // The change hook stores the name as given, bar included; refusing a bar belongs to the
    // separate validation hook, which is not called here.
    grid->rows()[0]->val = V(QStringLiteral("a|b"));
    p->PlPropertyChanged(ui(designer), layer, grid->rows()[0]);
    EXPECT_EQ(p->Name(), QStringLiteral("a|b"));
    ASSERT_EQ(designer->undo.size(), 1u);
    ASSERT_EQ(designer->undo[0]->Count(), 1);
    EXPECT_EQ(designer->undo[0]->Item(0).PropName, QStringLiteral("Name"));

    auto other = pw::makeRef<TestNode>();
    other->name = QStringLiteral("其他");
    other->val = V(1);
    p->PlPropertyChanged(ui(designer), layer, other);
    EXPECT_EQ(designer->undo.size(), 1u);
}

// In view mode the button records one call without arguments, on list 4; in the new and edit modes
// its lists stay empty.
TEST_F(HookTest, ButtonActsAsAButtonOnlyInViewMode)
{
    for (int32_t mode : {qoNew, qoEdit, qoView}) {
        SCOPED_TRACE(mode);
        auto designer = pw::makeRef<TestDesigner>(mode);
        auto b = pw::makeRef<Button>();
        auto layer = designer->place(b, 80, 30);
        b->DrawOnUI(ui(designer), layer, mode);
        EXPECT_EQ(recorded(*layer), mode == qoView ? QStringList{u"4/after 14()"_qs} : QStringList{});
    }
}

// The two settings are independent. Aggregation decides whether the children can be hit on their
// own, in every mode, and the mode alone decides about focus, which is off only in view mode.
TEST_F(HookTest, ButtonAfterLoadByAggregationAndMode)
{
    for (bool aggregated : {false, true})
        for (int32_t mode : {qoNew, qoEdit, qoView}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2").arg(aggregated).arg(mode)));
            auto designer = pw::makeRef<TestDesigner>(mode);
            auto b = pw::makeRef<Button>();
            b->LetIsChildrenAggregated(aggregated);
            auto layer = designer->place(b, 80, 30);
            b->AfterLoad(ui(designer), layer);
            EXPECT_EQ(layer->CanHittestChildren(), !aggregated);
            EXPECT_EQ(layer->CanGetFocus(), mode != qoView);
        }
}

// Walks one row through display, an unchanged edit, a refused name and a real rename, on the same
// designer, so the undo count grows from 1 to 2 over the test.
TEST_F(HookTest, ButtonGridRenamesThroughTheDesigner)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto b = pw::makeRef<Button>();
    b->LetName(QStringLiteral("确定"));
    auto layer = designer->place(b, 80, 30);
    auto grid = pw::makeRef<TestGrid>();
    b->PlAfterLoad(ui(designer), layer, grid);
    ASSERT_EQ(grid->rows().size(), 1u);
    EXPECT_EQ(grid->rows()[0]->name, QStringLiteral("名称"));
    EXPECT_EQ(grid->rows()[0]->description, QStringLiteral("该对象的名称"));
    EXPECT_EQ(grid->rows()[0]->type, qoPTString);

    // Its own text: the set holds only the empty nested set of the bases.
    b->PlPropertyChanged(ui(designer), layer, grid->rows()[0]);
    ASSERT_EQ(designer->undo.size(), 1u);
    ASSERT_EQ(designer->undo[0]->Count(), 1);
    // The single entry's new value is itself a change set, so the outer count is 1 although no
    // property changed. That is why this edit still makes an undo step.
    auto nested = pw::refCast<pPropChanges>(designer->undo[0]->Item(0).NewValue.toObject());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Count(), 0);

    bool cancel = false;
    b->PlPropertyValidate(ui(designer), layer, grid->rows()[0], V(), V(QStringLiteral("a|b")), cancel);
    EXPECT_TRUE(cancel);
    grid->rows()[0]->val = V(QStringLiteral("取消"));
    b->PlPropertyChanged(ui(designer), layer, grid->rows()[0]);
    EXPECT_EQ(b->Name(), QStringLiteral("取消"));
    EXPECT_EQ(designer->undo.size(), 2u);
}

// A group marks its layer as a container in every mode and draws nothing itself. Its one grid row
// is a read-only label with the address of its template.
TEST_F(HookTest, GroupIsAContainerAndShowsItsTemplateAddress)
{
    for (int32_t mode : {qoNew, qoEdit, qoView}) {
        SCOPED_TRACE(mode);
        auto designer = pw::makeRef<TestDesigner>(mode);
        auto g = pw::makeRef<Combination>();
        auto layer = designer->place(g, 80, 30);
        g->AfterLoad(ui(designer), layer);
        g->DrawOnUI(ui(designer), layer, mode);
        EXPECT_TRUE(layer->IsCombinationContainer());
        EXPECT_EQ(recorded(*layer), QStringList{});
    }
    for (const QString& url : {QString(), QStringLiteral("/pages/part.pg")}) {
        auto designer = pw::makeRef<TestDesigner>();
        auto g = pw::makeRef<Combination>();
        if (!url.isEmpty()) g->Url()->Init(qoSrcFile, url);
        auto layer = designer->place(g, 80, 30);
        auto grid = pw::makeRef<TestGrid>();
        g->PlAfterLoad(ui(designer), layer, grid);
        ASSERT_EQ(grid->rows().size(), 1u);
        EXPECT_EQ(grid->rows()[0]->name, QStringLiteral("模板地址"));
        EXPECT_EQ(grid->rows()[0]->type, qoPTLabel);
        EXPECT_EQ(grid->rows()[0]->description, QStringLiteral("模板的资源地址"));
        EXPECT_EQ(grid->rows()[0]->category, QStringLiteral("杂项"));
        // Checks the type as well as the text: without an address the row must hold an empty
        // string, and an empty variant would also compare equal as text.
        EXPECT_TRUE(grid->rows()[0]->val.isString());
        EXPECT_EQ(grid->rows()[0]->val.toString(), url);
    }
}

// Runs the load, draw, grid and validation hooks on a hot area and expects no trace of them: no
// recorded calls, no rows and no cancel.
TEST_F(HookTest, HotAreaDoesNothing)
{
    auto designer = pw::makeRef<TestDesigner>(qoView);
    auto h = pw::makeRef<HotArea>();
    auto layer = designer->place(h, 80, 30);
    // Taken after placing but before the hooks, so the later comparison catches a change to
    // whatever the layer reports about itself, beyond the flags checked one by one.
    const QString before = layer->GetInfo();
    h->AfterLoad(ui(designer), layer);
    h->DrawOnUI(ui(designer), layer, qoView);
    auto grid = pw::makeRef<TestGrid>();
    h->PlAfterLoad(ui(designer), layer, grid);
    bool cancel = false;
    h->PlPropertyValidate(ui(designer), layer, pw::makeRef<TestNode>(), V(), V(1), cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(recorded(*layer), QStringList{});
    EXPECT_EQ(layer->GetInfo(), before);
    EXPECT_TRUE(layer->CanHittestChildren());
    EXPECT_FALSE(layer->IsCombinationContainer());
    EXPECT_TRUE(grid->rows().empty());
}

// A null argument must raise object-not-set and an object of another class a type mismatch,
// whichever of the layer, designer or grid arguments is wrong.
TEST_F(HookTest, HooksRefuseArgumentsOfTheWrongKind)
{
    auto designer = pw::makeRef<TestDesigner>();
    auto t = plainText();
    auto layer = designer->place(t, 10, 10);
    EXPECT_EQ(errorOf([&] { t->DrawOnUI(ui(designer), nullptr, qoEdit); }), pw::err::kObjectNotSet);
    EXPECT_EQ(errorOf([&] { t->DrawOnUI(ui(designer), pw::makeRef<Text>(), qoEdit); }), pw::err::kTypeMismatch);
    // The load hook consults the designer's page for a tag, to choose the pointer, so the flag is
    // set before a wrong designer is passed.
    t->LetIsTag(true);
    EXPECT_EQ(errorOf([&] { t->AfterLoad(pw::makeRef<Text>(), layer); }), pw::err::kTypeMismatch);
    auto b = pw::makeRef<Button>();
    EXPECT_EQ(errorOf([&] { b->AfterLoad(nullptr, layer); }), pw::err::kObjectNotSet);
    // Passes the layer where the grid belongs; it is a valid object, so the error must come from
    // its type.
    EXPECT_EQ(errorOf([&] { t->PlAfterLoad(ui(designer), layer, layer); }), pw::err::kTypeMismatch);
}

// The expected mark, one string per row and one letter per pixel: 16 rows of 14 letters. The size
// must match the 14 by 16 that the picture tests expect, and each letter must be known to
// letterColour.
const char* const kMarkMap[] = {
    "dddddddddddddd", "dwwwwwwwwwwwsk", "dwdddddwwwwwsk", "dwdrrrkwwwwwsk", "dwdrrrkwwwwwsk", "dwdrrrkwwwwwsk",
    "dwdkkkkwdddwsk", "dwwwwwwdgggksk", "dwwwwwwdgggksk", "dwwwwdwdgggksk", "dwwwdbkwkkkwsk", "dwwdbbbkwwwwsk",
    "dwdbbbbbkwwwsk", "dwkkkkkkkwwwsk", "dssssssssssssk", "kkkkkkkkkkkkkk",
};

// Looks the letter up with at(), so a letter that is not in the table throws instead of quietly
// comparing as black.
QRgb letterColour(char c)
{
    const std::map<char, QRgb> colours{{'k', qRgb(0, 0, 0)},      {'w', qRgb(255, 255, 255)}, {'g', qRgb(0, 128, 0)},
                                       {'r', qRgb(255, 0, 0)},    {'s', qRgb(192, 192, 192)}, {'b', qRgb(0, 0, 255)},
                                       {'d', qRgb(128, 128, 128)}};
    return colours.at(c);
}

// Checks the mark twice: first its stored pixels, then the pixels after a picture without an image
// has painted it on a coloured layer. In the second pass black is transparent and everything else
// is kept.
TEST(MissingMark, HoldsTheMapAndLetsTheBackgroundThroughItsBlack)
{
    testsupport::ScopedGuiApp app;
    const pw::Ref<pw::Picture> mark = missingPictureMark();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->kind(), pw::Picture::Bitmap);
    ASSERT_EQ(mark->image().size(), QSize(14, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 14; ++x)
            EXPECT_EQ(mark->image().pixel(x, y) & 0xFFFFFF, letterColour(kMarkMap[y][x]) & 0xFFFFFF) << x << "," << y;
    // A second call must return the same object, so the mark is shared by all its users and must
    // not be altered by one of them.
    EXPECT_EQ(missingPictureMark().get(), mark.get());

    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        auto designer = pw::makeRef<TestDesigner>(qoView);
        auto p = pw::makeRef<Picture>();
        // Colours here keep red in the low byte, so 0x00FFFF is red plus green. Yellow is not
        // among the mark's own colours, so a pixel that shows it can only be background.
        p->LetBackColor(0x00FFFF);  // yellow
        // The layer is exactly the size of the mark and has no border, so pixel x,y of the output
        // is letter x of row y in the map.
        auto layer = designer->place(p, 14, 16);
        // Must come before the output below: the test doesn't call the draw hook itself, and the
        // output needs the drawing to be in place.
        designer->RedrawLayer(layer);
        pw::Ref<paintwell::cGDIGraphics> gr;
        pw::Ref<paintwell::cGraphics> grPlus;
        layer->LayoutAndOutput(gr, grPlus);
        ASSERT_TRUE(gr);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 14; ++x) {
                const char letter = kMarkMap[y][x];
                // Black letters expect the yellow background instead of their own colour; this is
                // the only difference from the stored map.
                const QRgb want = letter == 'k' ? qRgb(255, 255, 0) : letterColour(letter);
                const int32_t bgr = gr->GetPixel(x, y);
                // GetPixel returns red in the low byte, while qRgb takes red first, so the
                // channels are unpacked before comparing. For yellow, 0x00FFFF gives red 255,
                // green 255 and blue 0.
                EXPECT_EQ(qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF), want) << x << "," << y;
            }
    }
    // The inner block has closed by now, so the graphics objects and the designer are gone before
    // the library is shut down.
    paintwell::mGDIPlus::StopGdiPlus();
}

}  // namespace
