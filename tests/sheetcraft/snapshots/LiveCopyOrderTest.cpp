// The copy of a form-control snapshot onto a live control, seen as the
// property lets that reach the control: their order, what never reaches
// it, and a control that refuses one of them.

#include "../SheetcraftTestSupport.h"

#include "ControlDriver.h"
#include "WidgetApp.h"
#include "platform/Dispatch.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "sheetcraft/snapshots/MockControls.h"

#include <gtest/gtest.h>

using namespace sheetcraft;
using testsupport::errorOf;

namespace {

// Records every property let by name and hands it on; refuses one name
// with 380.
class LetRecorder : public pw::DispatchHook {
public:
    QStringList lets;
    QString refused;
    int32_t idOfName(pw::Object& target, const QString& name, int32_t& dispId) override
    {
        return pw::dispatch::idOfOwnName(target, name, dispId);
    }
    int32_t call(pw::Object& target, int32_t dispId, int kind, pw::Args& args, pw::Variant* result) override
    {
        if (kind == pw::kPropertyLet) {
            const pw::Member* member = target.memberTable()->find(dispId);
            const QString name = member ? member->name : QString::number(dispId);
            if (name == refused) pw::raise(pw::err::kInvalidPropertyValue, QStringLiteral("test control"));
            lets << name;
        }
        return pw::dispatch::callOwn(target, dispId, kind, args, result);
    }
};

class RecordedCopy : public ::testing::Test {
protected:
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
    std::shared_ptr<LetRecorder> recorder = std::make_shared<LetRecorder>();

    pw::Ref<pw::controls::IControl> live(const char* progId)
    {
        auto c = pw::controls::ControlRegistry::create(QString::fromLatin1(progId), &driver.form(), QStringLiteral("c"));
        EXPECT_TRUE(c && pw::dispatch::installHook(*c, recorder)) << progId;
        return c;
    }
    static pw::Ref<MockFormControl> snapshot(const char* className)
    {
        return pw::refCast<MockFormControl>(pw::makeRef<Global>()->NewInstance(QString::fromLatin1(className)));
    }
};

}  // namespace

TEST_F(RecordedCopy, EachClassLetsItsPropertiesInOrderAndNeverItsKeptOnes)
{
    struct Case {
        const char* className;
        const char* progId;
        QStringList lets;
    } cases[] = {
        {"MockVBTextBox", "VB.TextBox",
         {"BackColor", "ForeColor", "Enabled", "Locked", "MaxLength", "RightToLeft", "TabIndex", "TabStop", "Visible",
          "Alignment", "FontBold", "FontItalic", "FontName", "FontSize", "FontStrikethru", "FontUnderline",
          "PasswordChar", "Tag", "Text", "ToolTipText"}},
        {"MockVBComboBox", "VB.ComboBox",
         {"BackColor", "ForeColor", "Enabled", "Locked", "RightToLeft", "TabIndex", "TabStop", "Visible", "FontBold",
          "FontItalic", "FontName", "FontSize", "FontStrikethru", "FontUnderline", "Tag", "ToolTipText", "Text"}},
        {"MockVBPictureBox", "VB.PictureBox",
         {"Appearance", "BackColor", "BorderStyle", "AutoRedraw", "Enabled", "TabIndex", "TabStop", "Visible",
          "FontBold", "FontItalic", "FontName", "FontSize", "FontStrikethru", "FontUnderline", "Tag", "ToolTipText"}},
    };
    for (const Case& c : cases) {
        recorder->lets.clear();
        auto control = live(c.progId);
        snapshot(c.className)->LoadToControl(pw::Ref<pw::Object>(control));
        EXPECT_EQ(recorder->lets, c.lets) << c.className;
        for (const char* kept : {"Name", "IMEMode", "AutoSelectAll", "CapsLock", "List"})
            EXPECT_FALSE(recorder->lets.contains(QString::fromLatin1(kept))) << c.className << " " << kept;
    }
}

TEST_F(RecordedCopy, ARefusalStopsTheCopyWithTheEarlierPropertiesSet)
{
    recorder->refused = QStringLiteral("Visible");
    auto control = live("VB.CommandButton");
    auto snap = snapshot("MockVbCommandButton");
    snap->letValue(snap->fieldIndex(u"Caption"), pw::Variant(QStringLiteral("set before")));
    snap->letValue(snap->fieldIndex(u"Tag"), pw::Variant(QStringLiteral("never")));
    EXPECT_EQ(errorOf([&] { snap->LoadToControl(pw::Ref<pw::Object>(control)); }), pw::err::kInvalidPropertyValue);
    auto button = pw::refCast<pw::controls::CommandButton>(control);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Caption(), QStringLiteral("set before"));
    EXPECT_NE(button->Tag(), QStringLiteral("never"));
    EXPECT_EQ(recorder->lets.last(), QStringLiteral("TabStop"));
    // The colour let before the refusal reached the widget all the same.
    EXPECT_TRUE(button->widget()->autoFillBackground());
}
