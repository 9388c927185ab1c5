// One dialog holding a widget of every kind: skinned, it shows the skin's
// pixels; detached, it paints exactly as before the attach. Set
// PW_SKIN_PNG to a folder to keep the two pictures as PNG files.

#include "SkinTestSupport.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinPainters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace pw::skin;
using skintest::hexOf;
using skintest::rgbAt;

namespace {

struct EveryKindDialog {
    QDialog dialog;
    QPushButton* button = new QPushButton("确定", &dialog);
    QComboBox* combo = new QComboBox(&dialog);
    QCheckBox* check = new QCheckBox("Check", &dialog);
    QRadioButton* option = new QRadioButton("Option", &dialog);
    QProgressBar* bar = new QProgressBar(&dialog);
    QTableWidget* table = new QTableWidget(3, 2, &dialog);
    QLineEdit* edit = new QLineEdit("text", &dialog);
    QTextEdit* text = new QTextEdit(&dialog);

    EveryKindDialog()
    {
        dialog.resize(320, 240);
        button->setGeometry(10, 10, 80, 24);
        combo->addItems({"one", "two"});
        combo->setGeometry(100, 10, 120, 22);
        check->setGeometry(10, 44, 100, 21);
        check->setChecked(true);
        option->setGeometry(120, 44, 100, 21);
        option->setChecked(true);
        bar->setRange(0, 100);
        bar->setValue(50);
        bar->setTextVisible(false);
        bar->setGeometry(10, 74, 202, 14);
        table->setGeometry(10, 96, 200, 90);
        edit->setGeometry(10, 196, 120, 24);
        text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        text->setLineWidth(2);
        text->setGeometry(220, 96, 90, 90);
    }
};

void keep(const QImage& image, const char* name)
{
    const QString folder = qEnvironmentVariable("PW_SKIN_PNG");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name));
}

TEST(SkinMilestone, EveryKindIsSkinnedAndDetachingRestoresTheDialog)
{
    skintest::SkinFixtureBase fixture;
    EveryKindDialog d;
    SkinManager manager;
    manager.setEnabled(true);
    const QImage before = skintest::grabOf(&d.dialog);
    keep(before, "unskinned.png");

    ASSERT_EQ(manager.AttachSkin(&d.dialog), 1);
    const QImage skinned = skintest::grabOf(&d.dialog);
    keep(skinned, "skinned.png");
    const SkinBitmaps& bitmaps = *manager.bitmaps();
    const uint32_t frame = hexOf(kFrameColour), dialogBack = rgbAt(before, 5, 5);

    // Push button: corners show the dialog, the face beside them.
    EXPECT_EQ(rgbAt(skinned, 10, 10), dialogBack);
    EXPECT_EQ(rgbAt(skinned, 89, 33), dialogBack);
    EXPECT_EQ(rgbAt(skinned, 11, 10), rgbAt(manager.state(d.button)->pictures[0].image(), 1, 0));
    // Combo box: the blue frame and the normal (white) drop button.
    EXPECT_EQ(rgbAt(skinned, 100, 10), frame);
    EXPECT_EQ(skinned.copy(ComboButtonBox(120, 22).translated(100, 10)),
              PaintComboButton(bitmaps, 22, kNormal, true).image().convertToFormat(QImage::Format_RGB32));
    // Check box: the square with its mark.
    const int checkTop = 44 + CenteredOffset(21, 13);
    EXPECT_EQ(skinned.copy(10, checkTop, 13, 13),
              PaintCheckSquare(bitmaps, 13, 13, kNormal, 1, true).image().convertToFormat(QImage::Format_RGB32));
    // Option button: the rim and the dot.
    EXPECT_EQ(rgbAt(skinned, 120 + 6, checkTop), 0x83A6D2u);
    EXPECT_EQ(rgbAt(skinned, 120 + 6, checkTop + 6), rgbAt(bitmaps.MarkSkin.image(), 4, 20));
    // Progress bar: half of 200 filled.
    EXPECT_EQ(rgbAt(skinned, 10, 74), frame);
    EXPECT_EQ(rgbAt(skinned, 110, 80), hexOf(kProgressBarColour));
    EXPECT_EQ(rgbAt(skinned, 111, 80), 0xFFFFFFu);
    // The table: a flattened frame; its column header from the header skin.
    EXPECT_EQ(rgbAt(skinned, 10, 96), frame);
    QHeaderView* header = d.table->horizontalHeader();
    const QPoint headerAt = header->mapTo(&d.dialog, QPoint(header->sectionViewportPosition(0) + 5, 0));
    EXPECT_EQ(rgbAt(skinned, headerAt.x(), headerAt.y()), 0xEAF5FEu);
    // Line edit and text box: a blue ring around white.
    EXPECT_EQ(rgbAt(skinned, 10, 196), frame);
    EXPECT_EQ(rgbAt(skinned, 11, 197), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(skinned, 220, 140), frame);
    EXPECT_EQ(rgbAt(skinned, 221, 140), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(skinned, 222, 140), 0xFFFFFFu);

    ASSERT_EQ(manager.DetachSkin(&d.dialog), 1);
    EXPECT_EQ(manager.SkinnedWindowCount(), 0);
    const QImage after = skintest::grabOf(&d.dialog);
    keep(after, "detached.png");
    EXPECT_EQ(after, before);
}

}  // namespace
