// The shared-procedure subclassing on a fake host: the owner's WndProc is
// called by name and answers the message; the marks stay after the window
// is given back; a gone owner answers 0; CallOldWinProc passes a message on.

#include "pagewright/winlib/modSubClass.h"

#include "platform/Binding.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pagewright;
using namespace pw::window;

namespace {

class SubClassControl : public virtual pw::Object {
public:
    explicit SubClassControl(int32_t hWnd) : hWnd_(hWnd) {}
    int32_t hwnd() const { return hWnd_; }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table =
            pw::permanentTable(pw::MemberTable().get("hWnd", pw::bind::member(&SubClassControl::hwnd)));
        return &table;
    }

private:
    int32_t hWnd_;
};

class SubClassOwner : public virtual pw::Object {
public:
    std::function<int32_t(int32_t, int32_t, int32_t, int32_t)> answer;
    int calls = 0;
    int32_t WndProc(pw::Variant& hWnd, pw::Variant& uMsg, pw::Variant& wParam, pw::Variant& lParam)
    {
        ++calls;
        const int32_t r = answer ? answer(hWnd.toLong(), uMsg.toLong(), wParam.toLong(), lParam.toLong()) : 0;
        wParam = pw::Variant(int32_t(-1));  // changes are not used
        return r;
    }
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable& table =
            pw::permanentTable(pw::MemberTable().method("WndProc", pw::bind::member(&SubClassOwner::WndProc)));
        return &table;
    }
};

constexpr uint32_t kSubMsg = WM_USER + 300;

size_t subClassCountOf(const FakeHost& host, uint32_t msg)
{
    size_t n = 0;
    for (const auto& m : host.received()) n += m.msg == msg;
    return n;
}

struct SubClassFixture : ::testing::Test {
    std::shared_ptr<FakeHost> host = FakeHost::create("SubClassWindow", QSize(50, 50));
    int32_t hWnd = static_cast<int32_t>(host->handle());
    pw::Ref<SubClassControl> control = pw::makeRef<SubClassControl>(hWnd);
    pw::Ref<SubClassOwner> owner = pw::makeRef<SubClassOwner>();
    SubClassFixture() { host->setAnswer(11); }
};

}  // namespace

TEST_F(SubClassFixture, TheOwnersAnswerIsTheResultAndTheWindowSeesNothing)
{
    owner->answer = [&](int32_t h, int32_t m, int32_t w, int32_t l) { return h == hWnd && m == int32_t(kSubMsg) ? w + l : -5; };
    modSubClass::SubclassWindow(control, owner);
    host->clearReceived();
    EXPECT_EQ(host->sendMessage(kSubMsg, 3, 4), 7);
    EXPECT_EQ(subClassCountOf(*host, kSubMsg), 0u);
    EXPECT_EQ(owner->calls, 1);
}

TEST_F(SubClassFixture, UnsubclassingLeavesBothMarksAndRunsTheWindowAgain)
{
    modSubClass::SubclassWindow(control, owner);
    EXPECT_NE(host->getProp("WinProc"), 0);
    EXPECT_NE(host->getProp("OldWinProc"), 0);
    modSubClass::UnsubclassWindow(hWnd);
    EXPECT_NE(host->getProp("WinProc"), 0);
    EXPECT_NE(host->getProp("OldWinProc"), 0);
    host->clearReceived();
    EXPECT_EQ(host->sendMessage(kSubMsg), 11);
    EXPECT_EQ(subClassCountOf(*host, kSubMsg), 1u);
    EXPECT_EQ(owner->calls, 0);
    // Subclassing again after a give-back works.
    modSubClass::SubclassWindow(control, owner);
    EXPECT_EQ(host->sendMessage(kSubMsg), 0);
    EXPECT_EQ(owner->calls, 1);
}

TEST_F(SubClassFixture, AGoneOwnerOrAMissingMarkAnswersZero)
{
    owner->answer = [](int32_t, int32_t, int32_t, int32_t) { return 9; };
    modSubClass::SubclassWindow(control, owner);
    host->removeProp("WinProc");
    EXPECT_EQ(host->sendMessage(kSubMsg), 0);
    EXPECT_EQ(owner->calls, 0);
    host->setProp("WinProc", 1);
    EXPECT_EQ(host->sendMessage(kSubMsg), 9);
    owner = nullptr;
    host->clearReceived();
    EXPECT_EQ(host->sendMessage(kSubMsg), 0);
    EXPECT_EQ(subClassCountOf(*host, kSubMsg), 0u);
}

TEST_F(SubClassFixture, CallOldWinProcLetsTheWindowsOwnHandlingRunOnce)
{
    owner->answer = [&](int32_t h, int32_t m, int32_t w, int32_t l) {
        return m == int32_t(WM_HSCROLL) ? modSubClass::CallOldWinProc(h, m, w, l) + 1 : 0;
    };
    modSubClass::SubclassWindow(control, owner);
    host->clearReceived();
    EXPECT_EQ(host->sendMessage(WM_HSCROLL, SB_LINEDOWN), 12);
    ASSERT_EQ(subClassCountOf(*host, WM_HSCROLL), 1u);
    EXPECT_EQ(host->received().back().wParam, SB_LINEDOWN);
    // Outside a dispatch it reaches the window's own procedure.
    host->clearReceived();
    EXPECT_EQ(modSubClass::CallOldWinProc(hWnd, kSubMsg, 0, 0), 11);
    EXPECT_EQ(subClassCountOf(*host, kSubMsg), 1u);
    EXPECT_EQ(owner->calls, 1);
}

TEST_F(SubClassFixture, UnsubclassingAWindowNeverSubclassedChangesNothing)
{
    modSubClass::UnsubclassWindow(hWnd);
    EXPECT_FALSE(host->hasProp("OldWinProc"));
    EXPECT_EQ(host->sendMessage(kSubMsg), 11);
}
