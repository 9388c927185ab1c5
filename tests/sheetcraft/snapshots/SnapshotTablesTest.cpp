// The snapshots' member tables: their members in interface order and the
// property types the property grid shows.

#include "platform/Dispatch.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/snapshots/MockActiveX.h"
#include "sheetcraft/snapshots/MockControls.h"

#include <gtest/gtest.h>

using namespace sheetcraft;
using Kind = pw::PropertyDescription::Kind;

namespace {

const pw::MemberTable& tableOf(const char* className)
{
    pw::Ref<pw::Object> o = pw::makeRef<Global>()->NewInstance(QString::fromLatin1(className));
    EXPECT_TRUE(o) << className;
    return *o->memberTable();
}

QStringList entryNames(const pw::Member& m)
{
    QStringList names;
    for (const auto& entry : m.description->entries) names << entry.name;
    return names;
}

}  // namespace

TEST(SnapshotTables, TheTextBoxsMembersInInterfaceOrder)
{
    QStringList names;
    for (const pw::Member& m : tableOf("MockVBTextBox").members()) names << m.name;
    EXPECT_EQ(names, (QStringList{"SetFont",   "LoadToControl", "Name",          "ProgID",        "BackColor",
                                  "ForeColor", "Enabled",       "Locked",        "MaxLength",     "RightToLeft",
                                  "TabIndex",  "TabStop",       "Visible",       "Alignment",     "FontBold",
                                  "FontItalic", "fontname",     "FontSize",      "FontStrikethru", "FontUnderline",
                                  "PasswordChar", "Tag",        "Text",          "ToolTipText",   "IMEMode",
                                  "AutoSelectAll", "CapsLock",  "Rebirth",       "Rebirth2",      "Clone",
                                  "ToString",  "ClassName"}));
}

TEST(SnapshotTables, PropertyTypes)
{
    struct Case {
        const char* className;
        const char* property;
        Kind kind;
        QStringList entries;
    } cases[] = {
        {"MockVBTextBox", "Alignment", Kind::Enumeration, {"居左", "居中", "居右"}},
        {"MockVBTextBox", "IMEMode", Kind::Enumeration, {"无控制", "英文输入", "中文输入"}},
        {"MockVBTextBox", "BackColor", Kind::OleColor, {}},
        {"MockVBTextBox", "ForeColor", Kind::OleColor, {}},
        {"MockVBTextBox", "Locked", Kind::Boolean, {}},
        {"MockVBTextBox", "AutoSelectAll", Kind::Boolean, {}},
        {"MockVBCheckBox", "value", Kind::Enumeration, {"未选", "已选", "变灰"}},
        {"MockVBCheckBox", "Appearance", Kind::Enumeration, {"平面", "三D"}},
        {"MockVBOptionButton", "value", Kind::Boolean, {}},
        {"MockVBListBox", "BackColor", Kind::OleColor, {}},
        {"MockVBPictureBox", "HasBorder", Kind::Boolean, {}},
        {"MockActiveX", "Visible", Kind::Boolean, {}},
        {"MockActiveX", "IMEMode", Kind::Enumeration, {"无控制", "英文输入", "中文输入"}},
    };
    for (const Case& c : cases) {
        const pw::Member* m = tableOf(c.className).find(QString::fromLatin1(c.property));
        ASSERT_TRUE(m && m->description) << c.className << " " << c.property;
        EXPECT_EQ(m->description->kind, c.kind) << c.className << " " << c.property;
        EXPECT_EQ(entryNames(*m), c.entries) << c.className << " " << c.property;
        EXPECT_FALSE(m->readOnly()) << c.className << " " << c.property;
        if (!c.entries.isEmpty()) EXPECT_EQ(m->description->entries.back().value, int32_t(c.entries.size() - 1));
    }
    // Plain texts and numbers say nothing beyond their value; ProgID has no let.
    const pw::MemberTable& text = tableOf("MockVBTextBox");
    EXPECT_FALSE(text.find(QStringLiteral("Text"))->description);
    EXPECT_FALSE(text.find(QStringLiteral("MaxLength"))->description);
    EXPECT_TRUE(text.find(QStringLiteral("ProgID"))->readOnly());
}
