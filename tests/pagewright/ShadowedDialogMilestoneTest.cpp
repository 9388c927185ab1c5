// The milestone a new user can run by name: a dialog with a text field and
// a drop shadow (the desktop's capability injected). A public subclasser on
// the adopted field turns typed letters to capitals, and the shadow's strips
// stand at the dialog's edges, and at the new place after a move.
//
//   QT_QPA_PLATFORM=offscreen pagewright_tests --gtest_filter='Milestone.*'

#include "pagewright/winlib/ucShadow.h"

#include "platform/Clock.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/cSelfSubClasser.h"

#include "WidgetApp.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace pagewright;
using namespace pw::window;

namespace {

class MilestoneCapability : public ShadowCapability {
public:
    bool layered() const override { return true; }
};

}  // namespace

TEST(Milestone, ShadowedDialogWithACapitalisingField)
{
    testsupport::ScopedWidgetApp app;
    auto clock = std::make_shared<pw::ManualClock>();
    pw::installClock(clock);
    {
        QDialog dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        dialog.resize(300, 200);
        auto* field = new QLineEdit(&dialog);
        field->setGeometry(10, 10, 200, 24);

        // Capitals: the subclasser rewrites each character before the field.
        auto upper = pw::makeRef<cSelfSubClasser>();
        const auto fieldWindow = AdoptedWidget::adopt(field);
        upper->Attach_Subclasser(static_cast<int32_t>(fieldWindow->handle()));
        upper->AddMsg(static_cast<int32_t>(fieldWindow->handle()), static_cast<int32_t>(WM_CHAR), 1);
        upper->eventSource().connect([](const QString& event, pw::Args& args) {
            if (event != "SubclassMessageEx") return;
            const QChar c(static_cast<char16_t>(args[2].toLong()));
            args[2] = pw::Variant(static_cast<int32_t>(c.toUpper().unicode()));
        });

        auto shadow = pw::makeRef<ucShadow>();
        shadow->LetColor(0x942C00);
        shadow->LetDepth(5);
        shadow->LetFadeTime(400);
        shadow->LetHideMove(true);
        shadow->LetHideSize(true);
        shadow->setCapability(std::make_shared<MilestoneCapability>());
        dialog.move(100, 50);
        shadow->Attach(&dialog);
        ASSERT_FALSE(shadow->inert());
        dialog.show();

        QTest::keyClicks(field, "shadow");
        EXPECT_EQ(field->text(), "SHADOW");

        auto right = HostWindow::find(static_cast<Handle>(shadow->rightStrip()));
        auto bottom = HostWindow::find(static_cast<Handle>(shadow->bottomStrip()));
        ASSERT_TRUE(right && bottom);
        EXPECT_TRUE(right->visible());
        EXPECT_EQ(QRect(right->position(), right->windowSize()), QRect(400, 55, 5, 200));
        EXPECT_EQ(QRect(bottom->position(), bottom->windowSize()), QRect(105, 250, 295, 5));
        EXPECT_EQ(right->layeredImage(), shadowmap::strip(true, 5, 200, 0x942C00, true, false));
        EXPECT_EQ(bottom->layeredImage(), shadowmap::strip(false, 295, 5, 0x942C00, true, false));

        dialog.move(160, 90);
        EXPECT_FALSE(right->visible());
        clock->advance(ucShadow::kQuietMs);
        EXPECT_TRUE(right->visible());
        EXPECT_EQ(right->position(), QPoint(460, 95));
        EXPECT_EQ(bottom->position(), QPoint(165, 290));
        shadow = nullptr;
    }
    pw::resetClock();
}
