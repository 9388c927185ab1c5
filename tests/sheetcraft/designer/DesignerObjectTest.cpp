/*
 * Checks a designer's state and interface without ever loading a page: its defaults, access by
 * name, how it holds host and undo list, the accepted formats, a colour set too early, and the
 * event ids. Each test makes its own designer, mostly through one helper that accepts an empty
 * host or list. Tests that need a host window create a message driver first and keep both in scope
 * while they use them.
 */
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"

#include "MessageDriver.h"

#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using designertest::TestHost;
using sheetcraft::UI;

namespace {

// NewDesigner is reached through Global, and its result is cast because the tests call members of
// UI. Either argument may be an empty reference.
pw::Ref<UI> newDesigner(const pw::Ref<sheetcraft::IUIHost>& host, const pw::Ref<sheetcraft::UnDoReDoList>& list)
{
    return pw::refCast<UI>(pw::makeRef<sheetcraft::Global>()->NewDesigner(host, list));
}

}  // namespace

TEST(DesignerObject, ANewDesignerHasItsDefaultsAndNoWorkSpace)
{
    testsupport::MessageDriver driver;
    const auto host = TestHost::onFakeWindow(400, 300);
    const pw::Ref<UI> ui = newDesigner(host, sheetcraft::uiStatic()->UnDoReDoList());
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->BackColorBegin(), 16771038);
    EXPECT_EQ(ui->BackColorEnd(), 15185556);
    EXPECT_EQ(ui->Alignment(), sheetcraft::qoUIStrAlignmentCenter);
    EXPECT_EQ(ui->LineAlignment(), sheetcraft::qoUIAlignmentNear);
    EXPECT_EQ(ui->DefaultChnIMEName(), QStringLiteral("搜狗拼音输入法"));
    // The event collection has to report the same name as the designer itself.
    EXPECT_EQ(ui->EventCollection()->DefaultChnIMEName(), QStringLiteral("搜狗拼音输入法"));
    // Work space, page and layer are all empty references until a page is loaded.
    EXPECT_FALSE(ui->WorkSpace());
    EXPECT_FALSE(ui->Page());
    EXPECT_FALSE(ui->Layer());
    EXPECT_EQ(ui->Host(), pw::Ref<sheetcraft::IUIHost>(host));
    EXPECT_EQ(ui->UnDoReDoList(), sheetcraft::uiStatic()->UnDoReDoList());
    // Ties the two properties together as opposites without fixing which mode a new designer
    // starts in.
    EXPECT_EQ(ui->IsEditOrNew(), !ui->IsView());
    EXPECT_FALSE(ui->IsPreplay());
    EXPECT_EQ(ui->ToolFlags(), 0);
}

TEST(DesignerObject, ReachedByNameAsAHostReachesIt)
{
    // Kept as a plain Object, so each access below has to find its member by name and not through
    // the C++ type.
    const pw::Ref<pw::Object> ui = pw::makeRef<sheetcraft::Global>()->NewDesigner({}, {});
    ASSERT_TRUE(ui);
    EXPECT_EQ(pw::invoke(ui, "BackColorEnd", pw::kPropertyGet, {}).toLong(), 15185556);
    pw::invoke(ui, "Alignment", pw::kPropertyLet, {2});
    EXPECT_EQ(pw::invoke(ui, "Alignment", pw::kPropertyGet, {}).toLong(), 2);
    // An absent object comes back as Nothing and does not raise an error.
    EXPECT_TRUE(pw::invoke(ui, "WorkSpace", pw::kPropertyGet, {}).isNothing());
    EXPECT_TRUE(pw::invoke(ui, "Host", pw::kPropertyGet, {}).isNothing());
}

TEST(DesignerObject, HoldsItsHostWeakly)
{
    // Declared outside the block so that the designer outlives the host. Once the block ends, a
    // strong reference would still keep the host alive, and the last check would fail.
    pw::Ref<UI> ui;
    {
        testsupport::MessageDriver driver;
        const auto host = TestHost::onFakeWindow(100, 100);
        ui = newDesigner(host, {});
        ASSERT_TRUE(ui->Host());
    }
    EXPECT_FALSE(ui->Host());
}

TEST(DesignerObject, DestroyBeforeAnyLoadChangesNothingAndASecondDoesNothing)
{
    testsupport::MessageDriver driver;
    const auto host = TestHost::onFakeWindow(100, 100);
    const auto list = pw::makeRef<sheetcraft::UnDoReDoList>();
    const pw::Ref<UI> ui = newDesigner(host, list);
    ui->RegisterUserDefinedOleFormat(49);
    // The same checks run after the first and the second call. The format registered above still
    // counts as 1 both times, so Destroy leaves the registrations alone as well.
    for (int i = 0; i < 2; ++i) {
        ui->Destroy();
        EXPECT_EQ(ui->BackColorBegin(), 16771038);
        EXPECT_EQ(ui->Host(), pw::Ref<sheetcraft::IUIHost>(host));
        EXPECT_EQ(ui->UnDoReDoList(), list);
        EXPECT_EQ(ui->AcceptedOleFormatCount(), 1);
        EXPECT_EQ(ui->DefaultChnIMEName(), QStringLiteral("搜狗拼音输入法"));
    }
}

TEST(DesignerObject, AcceptedFormatsAreKeptOnceEachAsSixteenBitNumbers)
{
    const pw::Ref<UI> ui = newDesigner({}, {});
    // As a signed 16-bit number 49161 becomes 49161 - 65536 = -16375, and it has to be looked up
    // in that same form.
    ui->RegisterUserDefinedOleFormat(static_cast<int16_t>(49161));  // a registered format past 32767
    ui->RegisterUserDefinedOleFormat(-16639);
    ui->RegisterUserDefinedOleFormat(int16_t(49161));
    ui->RegisterUserDefinedOleFormat(15);
    ui->RegisterUserDefinedOleFormat(-16639);
    // Five calls with two repeats leave three formats. A repeat neither adds an entry nor moves
    // one, so the indexes 0, 1 and 2 follow the first registrations.
    EXPECT_EQ(ui->AcceptedOleFormatCount(), 3);
    EXPECT_EQ(ui->IndexOfAcceptedOleFormat(int16_t(49161)), 0);
    EXPECT_EQ(ui->IndexOfAcceptedOleFormat(-16639), 1);
    EXPECT_EQ(ui->IndexOfAcceptedOleFormat(15), 2);
    // A format that was never registered gives -1.
    EXPECT_EQ(ui->IndexOfAcceptedOleFormat(1), -1);
}

// Own means a list that was given and is not the shared one, so a designer without a list reports
// false.
TEST(DesignerObject, UsesItsOwnUndoListUnlessGivenTheSharedOne)
{
    struct Case {
        const char* what;
        pw::Ref<sheetcraft::UnDoReDoList> list;
        bool own;
    };
    const Case cases[] = {
        {"the shared list", sheetcraft::uiStatic()->UnDoReDoList(), false},
        {"another list", pw::makeRef<sheetcraft::UnDoReDoList>(), true},
        {"no list", {}, false},
    };
    for (const Case& c : cases) {
        const pw::Ref<UI> ui = newDesigner({}, c.list);
        EXPECT_EQ(ui->UseOwnUndoRedoList(), c.own) << c.what;
        EXPECT_EQ(ui->UnDoReDoList(), c.list) << c.what;
    }
}

TEST(DesignerObject, BackColoursBeforeTheFirstLoadAreStoredThenRefused)
{
    const pw::Ref<UI> ui = newDesigner({}, {});
    try {
        ui->LetBackColorBegin(255);
        // Reached only if the setter doesn't throw. FAIL leaves the test at once, so the check
        // after the catch block runs only once the error has been raised.
        FAIL() << "no work space to draw on";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), pw::err::kObjectNotSet);
    }
    // The setter stores the colour before it fails, so the new value can be read although the call
    // raised an error.
    EXPECT_EQ(ui->BackColorBegin(), 255);
}

// The ids are positions counted from 1: SetContent is 1 and AfterLoadWsControl, the last of the
// names, is 31. A name inserted in the middle would shift all later ids.
TEST(DesignerObject, EventsCarryTheirSlotOrderAsDispatchIds)
{
    const char* const names[] = {
        "SetContent",         "RefreshToolBar",   "AfterSelChanged",    "RefreshPopTools",    "LaunchALink",
        "LaunchATag",         "PopMenu",          "BeforeInsertObject", "InsertObject",       "AfterInsertObject",
        "NewFile",            "NavigateComplete", "BeforeNavigate",     "BeforeUnload",       "Unload",
        "BeforeLoadWsObject", "BeforeLoadBkg",    "BeforeLoadText",     "BeforeLoadPicture",  "BeforeLoadGif",
        "BeforeLoadFlash",    "BeforeLoadButton", "AfterLoadWsObject",  "AfterLoadBkg",       "AfterLoadText",
        "AfterLoadPicture",   "AfterLoadGif",     "AfterLoadFlash",     "AfterLoadButton",    "BeforeLoadWsControl",
        "AfterLoadWsControl",
    };
    const pw::MemberTable& table = UI::eventTable();
    // Stops the test when an event is added to or removed from the table without the same change
    // in the names here.
    ASSERT_EQ(table.members().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(table.idOfName(QString::fromLatin1(names[i])), static_cast<int32_t>(i + 1)) << names[i];
}
