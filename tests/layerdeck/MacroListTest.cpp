// The recorded drawing list: records, their defaults, placement and edits.

#include "layerdeck/layers/qoLayerMacro.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <functional>

using layerdeck::MacroRecord;
using layerdeck::qoLayerMacro;
using pw::Ref;
using pw::Variant;

namespace {

// The kinds and values of a record's parameters, "kind:value" each.
QStringList describe(const MacroRecord& r)
{
    QStringList out;
    // The loop stops at ParamCount rather than at the size of Params, so values a record holds
    // beyond its count do not show up in the result.
    for (int i = 0; i < r.ParamCount; ++i) {
        const Variant& v = r.Params[i].Value;
        // An object has no text to compare, so the word "obj" stands for it. That tells the
        // variant's type only: the DrawPicture cases pass a null picture and still expect "8:obj".
        QString value = v.isObject() ? QStringLiteral("obj") : v.toString();
        // A Single 10 and a Long 10 both turn into the text "10". The suffix keeps them apart, so
        // "7:10f" and "7:10" are different expectations and a default recorded with the wrong type
        // fails the test.
        if (v.type() == pw::vt::Single) value += "f";
        if (v.type() == pw::vt::Byte) value += "b";
        out << QStringLiteral("%1:%2").arg(r.Params[i].Kind).arg(value);
    }
    return out;
}

// One call of a recorder and the record it must leave. The length of params is also the expected
// ParamCount, so an empty list means a record without parameters.
struct RecorderCase {
    const char* name;
    std::function<void(qoLayerMacro&)> record;
    int32_t type;
    QStringList params;
};

}  // namespace

// Most recorders get just the arguments they require, so the rest of each expected list spells out
// the defaults. DrawLine(1, 2, 3, 4), for example, gives the four coordinates and then "7:0",
// "7:1" and "13:-1", where 13 is the colour kind.
TEST(MacroList, EveryRecorderStoresItsTypeKindsAndDefaults)
{
    const Variant m = Variant::missing();
    auto pic = Ref<pw::Picture>();
    const RecorderCase cases[] = {
        {"OutputBlendly", [](qoLayerMacro& l) { l.OutputBlendly(); }, 18, {"13:16777215", "1:128b"}},
        {"DrawRitchText",
         [](qoLayerMacro& l) { l.DrawRitchText("r"); },
         11,
         {"10:r", "7:0f", "7:0f", "7:10f", "7:10f"}},
        {"DrawRitchTextFromFile",
         [](qoLayerMacro& l) { l.DrawRitchTextFromFile("f.rtf", 2.5f); },
         12,
         {"10:f.rtf", "7:2.5f", "7:0f", "7:10f", "7:10f"}},
        {"DrawString",
         [](qoLayerMacro& l) { l.DrawString("t"); },
         10,
         {"10:t", "10:Arial", "7:9f", "7:0", "13:0", "7:0", "7:0", "9:0f", "9:0f", "9:10f", "9:10f", "7:-1"}},
        {"DrawLine",
         [](qoLayerMacro& l) { l.DrawLine(1, 2, 3, 4); },
         1,
         {"7:1", "7:2", "7:3", "7:4", "7:0", "7:1", "13:-1"}},
        {"DrawLinePlus",
         [](qoLayerMacro& l) { l.DrawLinePlus(1, 2, 3, 4); },
         2,
         {"7:1", "7:2", "7:3", "7:4", "7:0", "7:1", "13:-1", "7:0", "7:0"}},
        {"DrawImageTexturely",
         [](qoLayerMacro& l) { l.DrawImageTexturely({}, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10); },
         6,
         {"8:obj", "7:1", "7:2", "7:3", "7:4", "7:5", "7:6", "7:7", "7:8", "7:9", "7:10", "7:0", "7:0", "7:-1",
          "7:-1"}},
        {"DrawPicture",
         [&](qoLayerMacro& l) { l.DrawPicture(pic); },
         6,
         {"8:obj", "7:0", "7:0", "7:-1", "7:-1", "0:False", "13:0", "13:-1"}},
        {"DrawPictureFromFile",
         [](qoLayerMacro& l) { l.DrawPictureFromFile("a.bmp", 3); },
         6,
         {"10:a.bmp", "7:3", "7:0", "7:-1", "7:-1", "0:False", "13:0", "13:-1"}},
        {"DrawPicture2",
         [&](qoLayerMacro& l) { l.DrawPicture2(pic); },
         5,
         {"8:obj", "7:0", "7:0", "7:-1", "7:-1", "7:0", "7:0", "13:-1"}},
        {"DrawPictureFromFile2",
         [](qoLayerMacro& l) { l.DrawPictureFromFile2("a.png"); },
         5,
         {"10:a.png", "7:0", "7:0", "7:-1", "7:-1", "7:0", "7:0", "13:-1"}},
        {"DrawIImage",
         [](qoLayerMacro& l) { l.DrawIImage({}); },
         5,
         {"8:obj", "7:0", "7:0", "7:-1", "7:-1", "7:0", "7:0", "13:-1"}},
        {"DrawIImageFromFile",
         [](qoLayerMacro& l) { l.DrawIImageFromFile("b.gif"); },
         5,
         {"10:b.gif", "7:0", "7:0", "7:-1", "7:-1", "7:0", "7:0", "13:-1"}},
        {"DrawImagePlus",
         [](qoLayerMacro& l) { l.DrawImagePlus({}); },
         17,
         {"8:obj", "7:0", "7:0", "7:-1", "7:-1", "7:0", "7:0", "7:-1", "7:-1"}},
        {"DrawImagePlusFromFile",
         [](qoLayerMacro& l) { l.DrawImagePlusFromFile("c.png"); },
         17,
         {"10:c.png", "7:0", "7:0", "7:-1", "7:-1", "7:0", "7:0", "7:-1", "7:-1"}},
        {"DrawBackGround", [](qoLayerMacro& l) { l.DrawBackGround(); }, 4, {"7:0", "7:0", "7:-1", "7:-1", "13:-1"}},
        {"DrawGradientBackGround",
         [](qoLayerMacro& l) { l.DrawGradientBackGround(); },
         3,
         {"7:0", "7:0", "7:-1", "7:-1", "13:16777215", "13:0", "0:False", "0:True", "7:0"}},
        {"DrawFrame",
         [](qoLayerMacro& l) { l.DrawFrame(); },
         8,
         {"7:0", "7:0", "7:-1", "7:-1", "7:0", "7:1", "13:0", "7:15"}},
        {"DrawGrid",
         [](qoLayerMacro& l) { l.DrawGrid(255); },
         9,
         {"13:255", "7:0", "7:0", "7:-1", "7:-1", "7:10", "7:10"}},
        {"ActAsButton", [](qoLayerMacro& l) { l.ActAsButton(); }, 14, {}},
        {"ActAsRadioButton", [](qoLayerMacro& l) { l.ActAsRadioButton(); }, 15, {}},
    };
    for (const RecorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a list of its own, because the checks below read record 0 and expect a
        // count of one.
        auto list = pw::makeRef<qoLayerMacro>();
        c.record(*list);
        ASSERT_EQ(list->Count(), 1);
        const MacroRecord r = list->GetMacro(0);
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.ParamCount, c.params.size());
        EXPECT_EQ(r.DrawOn, -1);
        EXPECT_TRUE(r.Enabled);
        EXPECT_EQ(describe(r), c.params);
    }
}

// The conversion happens while recording: no replay runs here, yet parameter 0 is already a
// cGDIBitmap with the full 6 x 4 size of the picture passed in.
TEST(MacroList, APictureIsKeptAsAGdiPictureOfItsWhole)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto list = pw::makeRef<qoLayerMacro>();
    list->DrawPicture2(pw::Picture::fromImage(image));
    auto bmp = pw::refCast<paintwell::cGDIBitmap>(list->Parmeter(0, 0).toObject());
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->IImage_Width(), 6);
    EXPECT_EQ(bmp->IImage_Height(), 4);
}

// The two offsets go into Params while ParamCount stays 0. Reading them takes a copy from
// GetMacro, since Parmeter checks its index against ParamCount and answers empty, even once the
// record is enabled.
TEST(MacroList, DrawOffsetlyAppendsADisabledRecordWithoutParameters)
{
    auto list = pw::makeRef<qoLayerMacro>();
    list->DrawBackGround();
    list->DrawOffsetly(3, 4);
    const MacroRecord r = list->GetMacro(1);
    EXPECT_EQ(r.Type, 16);
    EXPECT_EQ(r.ParamCount, 0);
    EXPECT_FALSE(r.Enabled);
    ASSERT_EQ(r.Params.size(), 2u);
    EXPECT_EQ(r.Params[0].Value.toLong(), 3);
    EXPECT_TRUE(list->HasType(16));
    list->EnableMacro2(16);
    EXPECT_TRUE(list->GetMacro(1).Enabled);
    EXPECT_TRUE(list->Parmeter(1, 0).isEmpty());
}

TEST(MacroList, PlacementReplacesInsertsOrAppends)
{
    const Variant m = Variant::missing();
    struct Case {
        const char* name;
        // Missing and -1 both mean "not given". With three records, replace accepts 0 to 2 and
        // before accepts 0 to 3. An index outside its range drops the new record instead of
        // appending it, and a failed replacement does not fall back to before.
        Variant replace, before;
        QStringList expected;  // X of each record, in order
    };
    // The list starts as X = 0, 1, 2; the new record has X = 9.
    const Case cases[] = {
        {"append", m, m, {"0", "1", "2", "9"}},
        {"replace 1", 1, m, {"0", "9", "2"}},
        {"replace at Count stores nothing", 3, m, {"0", "1", "2"}},
        {"insert at 0", m, 0, {"9", "0", "1", "2"}},
        {"insert at Count appends", m, 3, {"0", "1", "2", "9"}},
        {"insert past Count stores nothing", m, 4, {"0", "1", "2"}},
        {"both: only the replacement is tried", 5, 0, {"0", "1", "2"}},
        {"both: replacement wins", 0, 2, {"9", "1", "2"}},
        {"-1 and -1 append", -1, -1, {"0", "1", "2", "9"}},
        {"out of 16 bits stores nothing", 70000, m, {"0", "1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = pw::makeRef<qoLayerMacro>();
        for (int i = 0; i < 3; ++i) list->DrawBackGround(i);
        // Record 0 starts disabled so that the case which replaces it can show that the new record
        // does not inherit that state.
        list->DisableMacro(0);
        // The four missing values leave Y, the size and the colour at their defaults. After them
        // come the draw target, 2, and the two placement indices.
        list->DrawBackGround(9, m, m, m, m, 2, c.replace, c.before);
        QStringList xs;
        for (int i = 0; i < list->Count(); ++i) xs << list->Parmeter(i, 0).toString();
        EXPECT_EQ(xs, c.expected);
        // The cases that store nothing have no "9" in their list; indexOf then gives -1 and there
        // is no new record to look at.
        const int at = c.expected.indexOf("9");
        if (at >= 0) {
            EXPECT_EQ(list->GetMacro(at).DrawOn, 2);
            EXPECT_TRUE(list->GetMacro(at).Enabled);  // a replaced record is enabled
        }
    }
}

TEST(MacroList, RemoveEnableAndParameterIgnoreIndicesOutOfRange)
{
    auto list = pw::makeRef<qoLayerMacro>();
    list->DrawLine(1, 2, 3, 4);
    // With one record, 1 equals Count and is the first index past the end. Both removals must
    // leave the list as it is.
    list->Remove(1);
    list->Remove(-1);
    EXPECT_EQ(list->Count(), 1);
    list->DisableMacro(1);
    EXPECT_TRUE(list->GetMacro(0).Enabled);
    EXPECT_TRUE(list->Parmeter(0, 7).isEmpty());  // ParamCount
    // DrawLine stores seven parameters, so 7 is the first index past them. This write and the next
    // one, to a record that does not exist, must pass without an error.
    list->LetParmeter(0, 7, 5);
    list->LetParmeter(1, 0, 5);
    EXPECT_TRUE(list->Parmeter(0, -1).isEmpty());
    list->LetParmeter(0, 6, QStringLiteral("red"));  // any value; the kind stays
    EXPECT_EQ(list->Parmeter(0, 6).toString(), "red");
    EXPECT_EQ(list->GetMacro(0).Params[6].Kind, layerdeck::kParamColor);

    list->ActAsButton();
    // A button record has no parameters, so even index 0 is out of range for it.
    EXPECT_TRUE(list->Parmeter(1, 0).isEmpty());
    list->Remove(0);
    // The first removal moves the button record down to index 0, so the same call again empties
    // the list.
    list->Remove(0);
    EXPECT_EQ(list->Count(), 0);
    // On an empty list, inserting before 0 is inserting at Count, which appends. The -1 ahead of
    // it leaves the replacement unset, so the insertion is what gets tried.
    list->DrawBackGround(7, Variant::missing(), Variant::missing(), Variant::missing(), Variant::missing(), -1, -1, 0);
    EXPECT_EQ(list->Parmeter(0, 0).toLong(), 7);
}

TEST(MacroList, EnableAndDisableByTypeTouchOnlyThatType)
{
    auto list = pw::makeRef<qoLayerMacro>();
    list->DrawBackGround();
    list->DrawFrame();
    list->DrawBackGround();
    // DisableMacro2 takes a record type, whereas DisableMacro takes an index. Type 4 is the
    // background, so records 0 and 2 change and the frame between them does not.
    list->DisableMacro2(4);
    EXPECT_FALSE(list->GetMacro(0).Enabled);
    EXPECT_TRUE(list->GetMacro(1).Enabled);
    EXPECT_FALSE(list->GetMacro(2).Enabled);
    EXPECT_TRUE(list->HasType(4));  // disabled records count
    EXPECT_FALSE(list->HasType(9));
    // Here 2 is an index again: the third record comes back on its own, without the other
    // background.
    list->EnableMacro(2);
    EXPECT_TRUE(list->GetMacro(2).Enabled);
}

// The copy includes the parameter array, so changing a value, a state or the enabled flag in it
// leaves the list alone. PutMacro is the way to write such a change back.
TEST(MacroList, GetMacroIsACopyThatDoesNotReachTheList)
{
    auto list = pw::makeRef<qoLayerMacro>();
    list->DrawBackGround(1);
    MacroRecord copy = list->GetMacro(0);
    copy.Params[0].Value = 99;
    copy.Params[0].State = 3;
    copy.Enabled = false;
    EXPECT_EQ(list->Parmeter(0, 0).toLong(), 1);
    EXPECT_EQ(list->GetMacro(0).Params[0].State, 0);
    EXPECT_TRUE(list->GetMacro(0).Enabled);
    list->PutMacro(0, copy);
    EXPECT_EQ(list->Parmeter(0, 0).toLong(), 99);
}

TEST(MacroList, AValueThatDoesNotConvertIsKeptAsGivenAndRecordingRaisesNothing)
{
    auto list = pw::makeRef<qoLayerMacro>();
    EXPECT_NO_THROW(list->DrawLine(QStringLiteral("x"), 2, 3, 4));
    EXPECT_EQ(list->Parmeter(0, 0).toString(), "x");
    // Each argument converts by itself: the text in the first place does not stop the second from
    // becoming a Long.
    EXPECT_EQ(list->Parmeter(0, 1).type(), pw::vt::Long);
    // The eighth argument is the draw target, after DrawLine's seven parameters. Text there
    // becomes INT16_MIN and not the default -1, so the bad value stays distinct from an omitted
    // one.
    EXPECT_NO_THROW(list->DrawLine(1, 2, 3, 4, 0, 1, 0, QStringLiteral("y")));
    EXPECT_EQ(list->GetMacro(1).DrawOn, INT16_MIN);  // a target no layer has
}

// A call by name fills the leading parameters in order, and the omitted ones get the same defaults
// as in a direct call, such as -1 for the width.
TEST(MacroList, LateBoundCallersReachTheRecorders)
{
    auto list = pw::makeRef<qoLayerMacro>();
    pw::Args args{Variant(5), Variant(6)};
    pw::invoke(*list, QStringLiteral("DrawBackGround"), pw::kMethod, args);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Parmeter(0, 1).toLong(), 6);
    EXPECT_EQ(list->Parmeter(0, 2).toLong(), -1);
}
