// The slide-show kind: its records, copies, casts and constructors, and its
// drawing on a real layer through the kinds' test designer.

#include "HookFixtures.h"
#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pPropChanges.h"

#include "GuiApp.h"
#include "paintwell/gdiplus/mGDIPlus.h"

#include <gtest/gtest.h>
#include <QImage>

using namespace sheetcraft;
using namespace sctest;
using layerdeck::qoLayer;
using testsupport::errorOf;

namespace {

// The normal list's operations as "type(parameters)" (an object as
// "object", an empty reference as "nothing").
QStringList showOperations(qoLayer& layer)
{
    QStringList out;
    const auto list = layer.Macros(layerdeck::qoMAWNormarl, false);
    for (int32_t i = 0; i < list->Count(); ++i) {
        const layerdeck::MacroRecord r = list->GetMacro(i);
        QStringList params;
        for (int32_t p = 0; p < r.ParamCount; ++p) {
            // An object parameter that holds no reference is told apart from a real one, because
            // an operation may be recorded with no picture.
            const pw::Variant v = list->Parmeter(i, p);
            params << (v.isObject() ? (v.toObject() ? QStringLiteral("object") : QStringLiteral("nothing"))
                                    : v.toString());
        }
        out << QStringLiteral("%1(%2)").arg(r.Type).arg(params.join(u','));
    }
    return out;
}

pw::Ref<pw::Picture> slideImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    return pw::Picture::fromImage(image);
}

}  // namespace

// Record 4 holds the slide list as an object and so is checked by type; the others compared here
// are plain text.
TEST(SlideShow, ANewSlideShowWritesAllSevenRecordsAndReadsBackEqual)
{
    auto show = pw::makeRef<PPT>();
    auto b = writtenWith(show);
    EXPECT_EQ(b->names, QStringList({"0", "1", "2", "3", "4", "5", "6"}));
    // The first field is the kind's type: 8192 is 0x2000, the value GetType returns below.
    EXPECT_EQ(textOf(b, "0"), QStringLiteral("8192|-1|16711680|1|0|0|0|0|0"));
    // The loaded flag, the play mode and the time per page come first; the slide ids that follow
    // are empty in a new slide show.
    EXPECT_EQ(textOf(b, "3"), QStringLiteral("0|1|2||"));
    EXPECT_EQ(textOf(b, "5"), show->GUID());
    // The template's name, empty here, then the lock mode 0 and the tag lock mode 7.
    EXPECT_EQ(textOf(b, "6"), QStringLiteral("|0|7"));
    EXPECT_TRUE(objectOf<cImageList>(b, "4"));
    EXPECT_EQ(show->Url()->SourceType(), qoSrcFile);
    EXPECT_EQ(show->GetType(), 0x2000);

    // Written and read through the interface, so the reader has to recreate the right class by
    // itself before the cast can succeed.
    auto copy = pw::refCast<PPT>(roundTrip(pw::Ref<IWSObject>(show)));
    ASSERT_TRUE(copy);
    for (const char* record : {"0", "3", "5", "6"}) EXPECT_EQ(textOf(writtenWith(copy), record), textOf(b, record));
}

TEST(SlideShow, RecordsReadStepByStep)
{
    auto show = pw::makeRef<PPT>();
    const QString guid = show->GUID();
    // Only record 3 is present, and only its first two fields: 1 sets the loaded flag and 0 the
    // automatic play mode. The fields and records left out keep the values the constructor gave
    // them, among them the identifier made for this object.
    readWith(show, bagOf({{"3", pw::Variant("1|0")}}));
    EXPECT_TRUE(show->Loaded());
    EXPECT_EQ(show->PlayMode(), qoPPTPModeAutomatic);
    EXPECT_EQ(show->PlayTimePerPage(), 2);
    EXPECT_EQ(show->SlideIds(), QString());
    EXPECT_EQ(show->GUID(), guid);
    EXPECT_EQ(show->Templete(), QString());
    EXPECT_EQ(show->LockMode(), 0);
    EXPECT_EQ(show->TagLockMode(), 7);
}

// The list's entry is edited in the written bytes (same length) to hold a
// non-numeric identifier: the slide show keeps an empty list and reads the
// rest of its record; the list read on its own still fails.
TEST(SlideShow, ABrokenSlideListFailsOnlyItsOwnRecord)
{
    auto source = pw::makeRef<PPT>();
    source->ImageList()->Add(4, QStringLiteral("a.jpg"), {});
    source->LetSlideIds(QStringLiteral("4"));
    source->LetTemplete(QStringLiteral("{T}"));
    const QByteArray good = QByteArrayLiteral("4|a.jpg||1"), bad = QByteArrayLiteral("x|a.jpg||1");
    QByteArray bytes = serialized(pw::Ref<pw::Object>(source));
    // The text must occur exactly once, so that the replacement hits the list's entry and nothing
    // else in the bytes.
    ASSERT_EQ(bytes.count(good), 1);
    bytes.replace(good, bad);
    auto read = deserialized<PPT>(bytes);
    ASSERT_TRUE(read);
    // The ids stand in record 3, before the broken list in record 4, while the identifier and the
    // template stand in records 5 and 6 after it. Checking all three shows that reading goes on
    // past the failure.
    EXPECT_EQ(read->SlideIds(), QStringLiteral("4"));
    EXPECT_EQ(read->GUID(), source->GUID());
    EXPECT_EQ(read->Templete(), QStringLiteral("{T}"));
    ASSERT_TRUE(read->ImageList());
    EXPECT_EQ(read->ImageList()->Count(), 0);

    QByteArray alone = serialized(pw::Ref<pw::Object>(source->ImageList()));
    ASSERT_EQ(alone.count(good), 1);
    alone.replace(good, bad);
    // Here no outer record absorbs the error, so no object comes back.
    EXPECT_FALSE(deserialized<cImageList>(alone));
}

TEST(SlideShow, RebirthAndClones)
{
    auto from = pw::makeRef<PPT>();
    from->LetBackColor(5);
    from->LetBorderWidth(3);
    from->LetPlayMode(qoPPTPModeAutomatic);
    from->LetPlayTimePerPage(9);
    from->LetLoaded(true);
    from->LetSlideIds(QStringLiteral("1,2"));
    from->Url()->SetValue(qoSrcFile, QStringLiteral("/p/a.ppt"));

    auto styled = pw::makeRef<PPT>();
    // The style part brings colour, border and play settings, but neither the loaded flag nor the
    // slide ids, which belong to the content.
    styled->Rebirth2(from, qoWOCPartStyle);
    EXPECT_EQ(styled->BackColor(), 5);
    EXPECT_EQ(styled->BorderWidth(), 3);
    EXPECT_EQ(styled->PlayMode(), qoPPTPModeAutomatic);
    EXPECT_EQ(styled->PlayTimePerPage(), 9);
    EXPECT_FALSE(styled->Loaded());
    EXPECT_EQ(styled->SlideIds(), QString());

    auto content = pw::makeRef<PPT>();
    content->Rebirth2(from, qoWOCPartContent);
    // The content part shares the source's list instead of copying it, so a later change to the
    // list is seen from both slide shows.
    EXPECT_EQ(content->ImageList(), from->ImageList());
    EXPECT_TRUE(content->Loaded());
    EXPECT_EQ(content->Url()->value(), QStringLiteral("/p/a.ppt"));

    auto unchanged = pw::makeRef<PPT>();
    const QString guid = unchanged->GUID();
    // Called through the interface without naming a part, this copies nothing: the identifier and
    // the default back colour stay.
    pw::Ref<IWSObject>(unchanged)->Rebirth(pw::Ref<IWSObject>(from));
    EXPECT_EQ(unchanged->GUID(), guid);
    EXPECT_EQ(unchanged->BackColor(), -1);

    unchanged->LetName(QStringLiteral("n"));
    // The kind keeps no name, so setting one has no effect.
    EXPECT_EQ(unchanged->Name(), QString());
    // The set of changes is empty even though the two slide shows differ, but it still refers to
    // the object it was asked about.
    auto set = unchanged->CompareChanges(from, false);
    EXPECT_EQ(set->Count(), 0);
    EXPECT_EQ(set->WsObj(), pw::Ref<IWSObject>(unchanged));

    // Added only now, because the clones below are told apart by what becomes of an entry's
    // picture.
    from->ImageList()->Add(1, {}, {});
    from->ImageList()->SetImageO(0, slideImage(4, 4));
    // The copy has its own list and address object but the same identifier, and its entries point
    // to the same pictures.
    auto shallow = pw::refCast<PPT>(from->Clone(true));
    EXPECT_EQ(shallow->GUID(), from->GUID());
    EXPECT_NE(shallow->ImageList(), from->ImageList());
    EXPECT_EQ(shallow->ImageList()->GetImageO(0), from->ImageList()->GetImageO(0));
    EXPECT_NE(shallow->Url(), from->Url());
    // This copy keeps the identifier and the entry but comes without the picture, as when the list
    // itself is cloned this way.
    auto deep = pw::refCast<PPT>(from->Clone(false));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GUID(), from->GUID());
    EXPECT_EQ(deep->ImageList()->Count(), 1);
    EXPECT_FALSE(deep->ImageList()->GetImageO(0));

    // The bar separates the fields of a record, so ids containing one would shift the fields after
    // them. The setter refuses the text and the old value stays.
    EXPECT_EQ(errorOf([&] { from->LetSlideIds(QStringLiteral("1|2")); }), pw::err::kInvalidCall);
    EXPECT_EQ(from->SlideIds(), QStringLiteral("1,2"));
    EXPECT_EQ(errorOf([&] { from->LetSlideIDsToDisplay(QStringLiteral("|")); }), pw::err::kInvalidCall);
}

TEST(SlideShow, DrawsTheIconOrTheFirstSlideInNewAndEditModeOnly)
{
    testsupport::ScopedGuiApp app;
    // GDI+ has to be running before a slide show is drawn.
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        auto designer = pw::makeRef<TestDesigner>(qoView);
        auto show = modCreator::NewPPT(200, 150);
        auto layer = designer->place(show, 200, 150);
        show->DrawOnUI(pw::Ref<pw::Object>(designer), layer, qoView);
        // In view mode nothing is recorded on the layer.
        EXPECT_TRUE(showOperations(*layer).isEmpty());
    }
    {
        auto designer = pw::makeRef<TestDesigner>(qoEdit);
        auto show = modCreator::NewPPT(200, 150);
        auto layer = designer->place(show, 200, 150);
        show->DrawOnUI(pw::Ref<pw::Object>(designer), layer, qoEdit);
        // Without a source file, edit mode records one picture operation, the presentation icon,
        // placed inside the border of 1.
        EXPECT_EQ(showOperations(*layer), QStringList({QStringLiteral("6(object,1,1,-1,-1,False,-2,-1)")}));
        EXPECT_EQ(presentationIcon()->image().size(), QSize(32, 32));
    }
    // One slide show per case, 200 by 150, made from a file and drawn in new mode. With a border
    // of 1 the slide gets 200 - 2 = 198 by 150 - 2 = 148.
    struct Case {
        const char* what;
        int32_t border;
        bool withSlide;
        const char* expected;
    };
    const Case cases[] = {
        {"first slide", 1, true, "5(object,1,1,198,148,7,7,-1)"},
        // An empty picture, drawn as nothing, of no size.
        {"empty list", 1, false, "5(*,1,1,0,0,7,7,-1)"},
        {"huge border", 1 << 30, true, "5(*,1,1,0,0,7,7,-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto designer = pw::makeRef<TestDesigner>(qoNew);
        auto show = modCreator::NewPPTFromFile(QStringLiteral("/p/a.ppt"), 200, 150);
        // Twice the huge border is 2 to the 31st, more than a signed 32-bit number holds. The
        // expected result is a size of zero, not a wrapped one.
        show->LetBorderWidth(c.border);
        if (c.withSlide) {
            show->ImageList()->Add(1, {}, {});
            show->ImageList()->SetImageO(0, slideImage(640, 480));
        }
        auto layer = designer->place(show, 200, 150);
        show->DrawOnUI(pw::Ref<pw::Object>(designer), layer, qoNew);
        QStringList ops = showOperations(*layer);
        // An asterisk stands for either form of an empty picture, a missing reference or an object
        // with nothing in it. Both are rewritten to the asterisk, so the comparison below still
        // checks every other parameter.
        if (QByteArray(c.expected).contains('*') && ops.size() == 1)
            ops[0]
                .replace(QStringLiteral("5(object,"), QStringLiteral("5(*,"))
                .replace(QStringLiteral("5(nothing,"), QStringLiteral("5(*,"));
        EXPECT_EQ(ops, QStringList({QString::fromLatin1(c.expected)}));
    }
    paintwell::mGDIPlus::StopGdiPlus();
}

// The same border as in the table above, but in edit mode: with a source file the slide operation,
// type 5, is recorded there and not the icon's type 6.
TEST(SlideShow, AHugeBorderRecordsAnEmptyPicture)
{
    testsupport::ScopedGuiApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    auto designer = pw::makeRef<TestDesigner>(qoEdit);
    auto show = modCreator::NewPPTFromFile(QStringLiteral("/p/a.ppt"), 200, 150);
    show->LetBorderWidth(1 << 30);
    show->ImageList()->Add(1, {}, {});
    show->ImageList()->SetImageO(0, slideImage(64, 48));
    auto layer = designer->place(show, 200, 150);
    show->DrawOnUI(pw::Ref<pw::Object>(designer), layer, qoEdit);
    const QStringList ops = showOperations(*layer);
    ASSERT_EQ(ops.size(), 1);
    // The first parameter is left open, since the empty picture may be recorded with or without an
    // object.
    EXPECT_TRUE(ops[0].startsWith(QStringLiteral("5(")) && ops[0].endsWith(QStringLiteral(",1,1,0,0,7,7,-1)")))
        << ops[0].toStdString();
    paintwell::mGDIPlus::StopGdiPlus();
}

TEST(SlideShow, FactoryCastsAndConstructors)
{
    Global g;
    // The class can be made by its bare name and under either library prefix.
    for (const char* name : {"PPT", "Sheetcraft.PPT", "Sheetwork.PPT"})
        EXPECT_TRUE(pw::refCast<PPT>(g.NewInstance(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(pageAllowList().allowsClass(QStringLiteral("Sheetwork.PPT")));
    auto show = modCreator::NewPPTFromFile(QStringLiteral("/d/a.ppt"), 280, 260);
    EXPECT_EQ(show->Url()->SourceType(), qoSrcFile);
    EXPECT_EQ(show->Url()->value(), QStringLiteral("/d/a.ppt"));
    EXPECT_EQ(show->Width(), 280);
    EXPECT_EQ(show->Height(), 260);
    pw::Variant held{pw::Ref<pw::Object>(show)};
    // Both casts return the object they were given, so comparing the references is enough.
    EXPECT_EQ(g.Convert(held, QStringLiteral("Sheetwork.PPT")), pw::Ref<pw::Object>(g.CPPT(held)));
    EXPECT_EQ(modMain::AsPPT(held), show);
    pw::Variant text{pw::Ref<pw::Object>(pw::makeRef<Text>())};
    // An object of another kind raises a type mismatch, while an empty reference passes through as
    // empty without an error.
    EXPECT_EQ(errorOf([&] { g.CPPT(text); }), pw::err::kTypeMismatch);
    EXPECT_FALSE(g.CPPT(pw::Variant(pw::Ref<pw::Object>())));
}
