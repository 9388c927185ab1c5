/*
 * Checks what SetLinkTooltip writes to a layer for an object's resource and link: the text, the
 * title and the mouse pointer. A small holder loads an empty page in the mode under test, puts a
 * new layer on it and presets the title, so that a title left alone can be told from one that was
 * cleared. Edit mode fills in all three, view mode touches just the pointer, and a preview hides
 * links to files.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include "MessageDriver.h"
#include "TestSupport.h"

#include "layerdeck/layers/Enums.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Built from kCrLf, which must stay defined above it: constants in one source file are initialised
// from top to bottom.
const QString kWarning = QStringLiteral("警告：链接的文件可能不存在！") + kCrLf;
const QString kPageHint = QStringLiteral("提示：按住 Shift 并单击鼠标，以在新窗口中编辑所链接接的页面");
const QString kDocumentHint = QStringLiteral("提示：按住 Shift 并单击鼠标，打开该文档编辑或预览");

struct TooltipDesigner {
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(400, 300);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    explicit TooltipDesigner(int32_t mode, bool preview = false)
    {
        ui->LoadPage(emptyPage("P"), mode, preview, {}, -1, -1);
    }
    ~TooltipDesigner() { ui->Destroy(); }
    pw::Ref<layerdeck::qoLayer> tooltipOf(const pw::Ref<IWSObject>& o)
    {
        const auto layer = ui->Layer()->AppendChild(o->GUID(), 0, 0, 10, 10, false);
        // View mode leaves this title standing, whereas edit mode replaces it, with an empty one
        // if there is nothing to tell.
        layer->LetTooltipTitle(QStringLiteral("before"));
        ui->SetLinkTooltip(o, layer);
        return layer;
    }
};

// A negative action leaves the text without any link, and an empty resource leaves its address
// unset.
pw::Ref<Text> linked(int32_t action, const QString& address, const QString& resource = {})
{
    auto t = textObject("T");
    if (!resource.isEmpty()) t->Url()->SetValue(qoSrcFile, resource);
    if (action >= 0) t->SetSuperLink(modCreator::NewSuperLink(action, address));
    return t;
}

}  // namespace

TEST(DesignerLinkTooltip, EditModeTellsTheResourceAndTheLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString doc = dir.filePath("notes.txt");
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file will do, as its existence alone keeps the warning out of the text.
    file.close();
    // A relative value names no file, even while one of that name lies in
    // the working folder.
    const QString relative = QStringLiteral("designer-tooltip-rel.pg");
    QFile here(QDir::current().filePath(relative));
    ASSERT_TRUE(here.open(QIODevice::WriteOnly));
    here.close();

    struct Case {
        const char* what;
        pw::Ref<Text> object;
        QString text;
    };
    // The lines come in a fixed order: resource, hint, address, warning. The first case has all
    // four: "next.Pg" counts as a page in spite of its capital, and the address names no file
    // found here, so the warning ends the text.
    const Case cases[] = {
        {"resource and a page link on another drive", linked(2, "E:\\docs\\next.Pg", "bg.jpg"),
         QStringLiteral("模板地址:bg.jpg") + kCrLf + kPageHint + kCrLf + QStringLiteral("地址：E:\\docs\\next.Pg") +
             kCrLf + kWarning},
        {"an existing document", linked(2, doc),
         kDocumentHint + kCrLf + QStringLiteral("地址：") + doc + kCrLf},
        {"a relative page", linked(2, relative),
         kPageHint + kCrLf + QStringLiteral("地址：") + relative + kCrLf + kWarning},
        {"back", linked(1, {}), QStringLiteral("回上一页") + kCrLf},
        {"new page", linked(4, {}), QStringLiteral("新建页面文件") + kCrLf},
        {"preplay", linked(5, {}), QStringLiteral("执行一次预演") + kCrLf},
        {"no link, no address", linked(-1, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TooltipDesigner d(qoEdit);
        const auto layer = d.tooltipOf(c.object);
        EXPECT_EQ(layer->TooltipText().toStdString(), c.text.toStdString());
        EXPECT_EQ(layer->TooltipTitle(), c.text.isEmpty() ? QString() : QStringLiteral("资源及超级链接概况"));
        EXPECT_EQ(layer->MousePointer(), c.text.isEmpty() ? layerdeck::qoMPDefault : layerdeck::qoMPHand);
    }
    QFile::remove(QDir::current().filePath(relative));
}

TEST(DesignerLinkTooltip, CloseNamesTheProgramAndPreviewingHidesFileLinks)
{
    const bool tansy = uiStatic()->IsTansyVersion();
    for (const bool version : {true, false}) {
        uiStatic()->LetIsTansyVersion(version);
        TooltipDesigner d(qoEdit);
        EXPECT_EQ(d.tooltipOf(linked(3, {}))->TooltipText(),
                  (version ? QStringLiteral("关闭Folioscope") : QStringLiteral("关闭Pagewright")) + kCrLf);
    }
    // The setting is shared by the whole process, so the value found at the start is put back for
    // later tests.
    uiStatic()->LetIsTansyVersion(tansy);
    TooltipDesigner previewing(qoEdit, true);
    const auto layer = previewing.tooltipOf(linked(2, "/no/such.pg"));
    EXPECT_EQ(layer->TooltipText(), QString());
    EXPECT_EQ(layer->MousePointer(), layerdeck::qoMPDefault);
}

TEST(DesignerLinkTooltip, ViewModeChangesOnlyThePointer)
{
    TooltipDesigner d(qoView);
    const auto linkedLayer = d.tooltipOf(linked(2, "/x.pg", "bg.jpg"));
    EXPECT_EQ(linkedLayer->MousePointer(), layerdeck::qoMPHand);
    EXPECT_EQ(linkedLayer->TooltipTitle(), "before");
    EXPECT_EQ(linkedLayer->TooltipText(), QString());
    // A resource without a link isn't enough for the hand pointer.
    EXPECT_EQ(d.tooltipOf(linked(-1, {}, "bg.jpg"))->MousePointer(), layerdeck::qoMPDefault);
}
