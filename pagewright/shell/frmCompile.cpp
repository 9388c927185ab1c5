// The packing dialog.

#include "pagewright/shell/frmCompile.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/ProgramValues.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <QFileInfo>
#include <QPushButton>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

enum { kStartButton, kTargetButton, kQualityToggle, kStartPath, kTargetPath };

const Placeholder btnSelPg{{16, 32, 89, 17}, QStringLiteral("选择起始页面")};
const Placeholder lbPgDir{{112, 32, 257, 17}, QStringLiteral("无")};
const Placeholder btnSelPgSt{{16, 56, 89, 17}, QStringLiteral("选择保存路径")};
const Placeholder lbPgStDir{{112, 56, 257, 17}, QStringLiteral("无")};
const Placeholder btnHighQuality{{112, 80, 89, 17}, QStringLiteral("页面高清显示")};

const QString kTipTitle = QStringLiteral("提示");
const QString kCompileCrLf = QStringLiteral("\r\n");

int32_t ownerOf(QWidget* widget)
{
    const auto window = pw::window::AdoptedWidget::of(widget);
    return window ? int32_t(window->handle()) : -1;
}

}  // namespace

frmCompile::frmCompile(QWidget* parent) : LayeredDialog(QSize(kClientWidth, kClientHeight), parent)
{
    setWindowTitle(QStringLiteral("打包"));
    cmdOk_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setGeometry(256, 128, 49, 25);
    cmdCancel_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(312, 128, 49, 25);
    connect(cmdOk_, &QPushButton::clicked, this, [this] { DoPack(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { close(); });
}

frmCompile::~frmCompile() = default;

void frmCompile::SetStartPage(const QString& sPath)
{
    startPage_ = sPath;
    BuildSurface(QStringLiteral("打包"));
    cmdOk_->raise();
    cmdCancel_->raise();
}

void frmCompile::BuildLayers()
{
    const struct {
        const Placeholder& place;
        QString caption;
        QString tip;
    } rows[] = {
        {btnSelPg, btnSelPg.caption,
         QStringLiteral("点此按钮，可以选择您进行打包的起始页面，任何一组页面都是") + kCompileCrLf +
             QStringLiteral("由一个起始页面开始，然后打包过程中，通过超级链接等形式将其他资源链入，最后") + kCompileCrLf +
             QStringLiteral("生成一个包文件！")},
        {btnSelPgSt, btnSelPgSt.caption, QStringLiteral("点此按钮，可以选择打包文件的存储路径")},
        {btnHighQuality, btnHighQuality.caption,
         QStringLiteral("点此按钮，可以设置是否高清显示。按下，代表高清显示，正常代表正常显示。") + kCompileCrLf +
             QStringLiteral("此选项针对 Png格式图片，Png格式图片，正常显示，将非常粗糙，但是显示速度快，高清显示") +
             kCompileCrLf + QStringLiteral("的话，画质好，但是速度慢！")},
        {lbPgDir, startPage_, {}},  // the start page as SetStartPage gave it
        {lbPgStDir, lbPgStDir.caption, {}},
    };
    for (int i = 0; i < 5; ++i) {
        const auto& r = rows[i];
        const auto layer = placeholderLayer(r.place);
        if (!r.tip.isEmpty()) {
            layer->LetTooltipTitle(kTipTitle);
            layer->LetTooltipText(r.tip);
        }
        const auto label = placeholderLabel({r.place.rect, r.caption});
        const auto list = layer->Macros(1, false);
        list->DrawLabel(label);
        if (i == kStartButton || i == kTargetButton)
            list->ActAsButton();
        else if (i == kQualityToggle)
            list->ActAsRadioButton();
        else
            list->DrawFrame(0, 0, layer->Width(), layer->Height(), 2, 1, kFrameColor, 15);
        layers_[size_t(i)] = layer;
        if (i == kStartPath) lbPgDir_ = label;
        if (i == kTargetPath) lbPgStDir_ = label;
    }
}

void frmCompile::WorkSpaceEvent(const QString& event, pw::Args& args)
{
    if (event == QLatin1String("MouseUp")) m_Ws_MouseUp(args.at(0).toLong());
}

QString frmCompile::chooserFolder() const
{
    const QString last = values().lastFileFolder;
    return last.isEmpty() ? sheetcraft::uiStatic()->DataProvider()->UsersPath() : last;
}

void frmCompile::chooseStartPage()
{
    dialogs::OpenRequest request;
    request.title = QStringLiteral("请选择起始页面");
    request.filter = QStringLiteral("超文本文档|*.pg");
    request.filterIndex = 1;
    request.folder = chooserFolder();
    request.mustExist = true;
    request.owner = ownerOf(this);
    const dialogs::OpenResult chosen = dialogs::service().open(request);
    const auto layer = layers_[kStartPath];
    if (!chosen.files.isEmpty() && !chosen.files.first().isEmpty()) {
        startPage_ = chosen.files.first();
        values().lastFileFolder = QFileInfo(startPage_).absolutePath();
        lbPgDir_->LetCaption(startPage_);
        layer->LetTooltipTitle(QStringLiteral("起始页面"));
        layer->LetTooltipText(startPage_);
    } else {
        startPage_.clear();
        lbPgDir_->LetCaption(lbPgDir.caption);
        layer->LetTooltipTitle({});
        layer->LetTooltipText({});
    }
}

void frmCompile::chooseTarget()
{
    dialogs::SaveRequest request;
    request.title = QStringLiteral("请选择打包文件存放路径");
    request.filter = QStringLiteral("打包文档|*.pgst|打包文档2|*.pgst2");
    request.filterIndex = 1;
    request.folder = chooserFolder();
    request.overwritePrompt = true;
    request.owner = ownerOf(this);
    const dialogs::SaveResult chosen = dialogs::service().save(request);
    const auto layer = layers_[kTargetPath];
    if (!chosen.file.isEmpty()) {
        target_ = chosen.file;
        values().lastFileFolder = QFileInfo(target_).absolutePath();
        lbPgStDir_->LetCaption(target_);
        layer->LetTooltipTitle(QStringLiteral("打包文档路径"));
        layer->LetTooltipText(target_);
    } else {
        target_.clear();
        lbPgStDir_->LetCaption(lbPgStDir.caption);
        layer->LetTooltipTitle({});
        layer->LetTooltipText({});
    }
}

void frmCompile::m_Ws_MouseUp(int32_t button)
{
    if (button != 1 || !WorkSpace()) return;
    const pw::Ref<layerdeck::qoLayer> pressed = WorkSpace()->LayerMouseDown();
    if (pressed && pressed == layers_[kStartButton]) {
        chooseStartPage();
    } else if (pressed && pressed == layers_[kTargetButton]) {
        chooseTarget();
    } else if (pressed && pressed == layers_[kQualityToggle]) {
        highQuality_ = !highQuality_;
        layers_[kQualityToggle]->Macros(1, false)->LetRadioTag(highQuality_ ? 1 : 0);
    }
    WorkSpace()->Layout();
}

void frmCompile::DoPack()
{
    const auto tell = [this](const QString& text, const QString& title) {
        dialogs::service().messageBox(text, title, dialogs::Buttons::Ok, dialogs::Icon::None, ownerOf(this));
    };
    if (startPage_.isEmpty()) return tell(QStringLiteral("请选择起始页面！"), kTipTitle);
    if (!QFileInfo(startPage_).isFile()) return tell(QStringLiteral("当前起始页面不存在，请重新选择起始页面！"), kTipTitle);
    if (target_.isEmpty()) return tell(QStringLiteral("请选择打包文件的存储路径！"), kTipTitle);
    if (!laterDialogs().pack) return;
    setEnabled(false);
    QString result;
    try {
        result = laterDialogs().pack(startPage_, target_, highQuality_);
    } catch (...) {
        setEnabled(true);
        throw;
    }
    setEnabled(true);
    if (result.isEmpty())
        tell(QStringLiteral("打包完毕"), QString());
    else
        tell(result, kTipTitle);
}

void showCompileDialog(const QString& startPage)
{
    frmCompile dialog;
    dialog.SetStartPage(startPage);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

}  // namespace pagewright::shell
