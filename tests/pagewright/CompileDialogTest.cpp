// The packing dialog, offscreen: its layers and tooltips, the choosers with
// the last-used folder, the toggle, the three checks and the results.

#include "ShellFixture.h"

#include "MessageDriver.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmCompile.h"

#include "layerdeck/layers/qoLayer.h"
#include "platform/window/WidgetHost.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/DataStorages.h"

#include <QPushButton>
#include <QTimer>

namespace shelltest {
namespace {

using Button = testsupport::MessageDriver::Button;
using pagewright::shell::frmCompile;
using pagewright::shell::laterDialogs;

enum { kStartButton, kTargetButton, kQualityToggle, kStartPath, kTargetPath };

struct CompileShell : ShellFixture {
    testsupport::MessageDriver driver;
    std::unique_ptr<frmCompile> dlg;
    QString start;

    CompileShell()
    {
        laterDialogs() = {};
        start = write("pages/start.pg", page("Start"));
        dlg = std::make_unique<frmCompile>();
        dlg->SetStartPage({});
        dlg->show();
    }
    ~CompileShell()
    {
        dlg.reset();
        laterDialogs() = {};
    }
    void click(int layer)
    {
        const auto ly = dlg->Layer(layer);
        driver.click(dlg->pic(), Button::Left,
                     QPoint(ly->left(1) + ly->Width() / 2, ly->Top(1) + ly->Height() / 2));
    }
    void chooseStart(const QString& file)
    {
        shown->openResult.files = file.isEmpty() ? QStringList{} : QStringList{file};
        click(kStartButton);
    }
    void chooseTarget(const QString& typed, int filter = 0)
    {
        shown->typedNames = {typed};
        shown->typedFilter = filter;
        click(kTargetButton);
    }
    QString ok()
    {
        shown->messages.clear();
        shown->answers.push_back(dialogs::Answer::Yes);  // the save-as question
        dlg->cmdOk()->click();
        return shown->messages.empty() ? QString() : shown->messages.back().text;
    }
    uint8_t radioTag() const { return dlg->Layer(kQualityToggle)->Macros(1, false)->RadioTag(); }
};

TEST(CompileDialog, TheSurfaceItsTooltipsAndItsLook)
{
    CompileShell f;
    EXPECT_EQ(f.dlg->size(), QSize(401, 161));
    EXPECT_EQ(f.dlg->cmdOk()->text(), "确定");
    EXPECT_EQ(f.dlg->cmdOk()->geometry(), QRect(256, 128, 49, 25));
    EXPECT_EQ(f.dlg->cmdCancel()->text(), "取消");
    EXPECT_EQ(f.dlg->StartPageLabel()->Caption(), "");  // opened with an empty start page
    EXPECT_EQ(f.dlg->TargetLabel()->Caption(), "无");
    const struct {
        int layer;
        QRect rect;
        const char* title;
        QString text;
    } rows[] = {
        {kStartButton, {16, 32, 89, 17}, "提示",
         "点此按钮，可以选择您进行打包的起始页面，任何一组页面都是\r\n由一个起始页面开始，然后打包过程中，"
         "通过超级链接等形式将其他资源链入，最后\r\n生成一个包文件！"},
        {kTargetButton, {16, 56, 89, 17}, "提示", "点此按钮，可以选择打包文件的存储路径"},
        {kQualityToggle, {112, 80, 89, 17}, "提示",
         "点此按钮，可以设置是否高清显示。按下，代表高清显示，正常代表正常显示。\r\n此选项针对 "
         "Png格式图片，Png格式图片，正常显示，将非常粗糙，但是显示速度快，高清显示\r\n的话，画质好，但是速度慢！"},
        {kStartPath, {112, 32, 257, 17}, "", ""},
        {kTargetPath, {112, 56, 257, 17}, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.layer);
        const auto ly = f.dlg->Layer(r.layer);
        EXPECT_EQ(QRect(ly->left(1), ly->Top(1), ly->Width(), ly->Height()), r.rect);
        EXPECT_EQ(ly->TooltipTitle(), QString::fromUtf8(r.title));
        EXPECT_EQ(ly->TooltipText(), r.text);
    }
    f.chooseStart(f.start);
    f.chooseTarget(f.root.path() + "/out/pack.pgst");
    EXPECT_EQ(f.dlg->Layer(kStartPath)->TooltipTitle(), "起始页面");
    EXPECT_EQ(f.dlg->Layer(kStartPath)->TooltipText(), f.start);
    EXPECT_EQ(f.dlg->Layer(kTargetPath)->TooltipTitle(), "打包文档路径");
    EXPECT_EQ(f.dlg->Layer(kTargetPath)->TooltipText(), f.root.path() + "/out/pack.pgst");
    QApplication::processEvents();
    const QString shot = QDir::temp().filePath("pagewright-compile-dialog.png");
    EXPECT_TRUE(f.dlg->grab().save(shot));
}

TEST(CompileDialog, ChoicesChecksAndTheLastFolder)
{
    CompileShell f;
    f.chooseStart(f.start);
    EXPECT_EQ(f.dlg->StartPage(), f.start);
    EXPECT_EQ(f.dlg->StartPageLabel()->Caption(), f.start);
    EXPECT_EQ(pagewright::shell::values().lastFileFolder, f.root.path() + "/pages");
    ASSERT_EQ(f.shown->opens.size(), 1u);
    EXPECT_EQ(f.shown->opens[0].title, "请选择起始页面");
    EXPECT_EQ(f.shown->opens[0].filter, "超文本文档|*.pg");

    f.chooseStart({});  // cancelled
    EXPECT_EQ(f.dlg->StartPageLabel()->Caption(), "无");
    EXPECT_EQ(f.dlg->Layer(kStartPath)->TooltipTitle(), "");
    EXPECT_EQ(f.ok(), "请选择起始页面！");

    f.chooseStart(f.start);
    EXPECT_EQ(f.ok(), "请选择打包文件的存储路径！");
    QDir().mkpath(f.root.path() + "/targets");
    f.chooseTarget(f.root.path() + "/targets/a.pgst");
    ASSERT_EQ(f.shown->saves.size(), 1u);
    EXPECT_EQ(f.shown->saves[0].title, "请选择打包文件存放路径");
    EXPECT_EQ(f.shown->saves[0].filter, "打包文档|*.pgst|打包文档2|*.pgst2");
    EXPECT_EQ(f.shown->saves[0].folder, f.root.path() + "/pages");  // the last folder
    EXPECT_EQ(pagewright::shell::values().lastFileFolder, f.root.path() + "/targets");
    QFile::remove(f.start);
    EXPECT_EQ(f.ok(), "当前起始页面不存在，请重新选择起始页面！");
}

TEST(CompileDialog, PacksWithTheToggleAndReportsEachResult)
{
    CompileShell f;
    // The real packing behind the hook.
    laterDialogs().pack = pagewright::shell::packIntoExplorer;
    f.chooseStart(f.start);
    EXPECT_EQ(f.radioTag(), 0);  // raised
    f.click(kQualityToggle);
    EXPECT_TRUE(f.dlg->HighQuality());
    EXPECT_EQ(f.radioTag(), 1);
    f.click(kQualityToggle);
    EXPECT_FALSE(f.dlg->HighQuality());
    EXPECT_EQ(f.radioTag(), 0);

    f.chooseTarget(f.root.path() + "/out", 2);  // typed without an extension, the second filter
    EXPECT_EQ(f.dlg->Target(), f.root.path() + "/out.pgst2");
    EXPECT_EQ(f.ok(), "打包完毕");
    EXPECT_EQ(f.shown->messages.back().title, "");
    EXPECT_TRUE(f.dlg->isEnabled());
    const auto store = sheetcraft::newDbStorage2();
    ASSERT_TRUE(store->OpenIt(f.root.path() + "/out/起始页.pgst2"));
    EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("IsHighQuality"))), "0");
    store->CloseIt();

    EXPECT_EQ(f.ok(), "目标包目录已经存在，打包失败！");
    EXPECT_EQ(f.shown->messages.back().title, "提示");
}

TEST(CompileDialog, ThePackToolOpensItWithAnEmptyStartPage)
{
    ShellFixture f;
    laterDialogs() = {};
    pagewright::shell::registerProgramDialogs();
    f.load();
    QString caption = "unset";
    QTimer::singleShot(0, [&] {
        ShellFixture::waitFor([&] { return qobject_cast<frmCompile*>(QApplication::activeModalWidget()) != nullptr; });
        if (auto* shownDialog = qobject_cast<frmCompile*>(QApplication::activeModalWidget())) {
            caption = shownDialog->StartPageLabel()->Caption();
            shownDialog->close();
        }
    });
    f.window->OnToolClick("btnFCompile");
    EXPECT_EQ(caption, "");
    laterDialogs() = {};
}

}  // namespace
}  // namespace shelltest
