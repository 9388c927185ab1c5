// The hyperlink dialog.

#include "pagewright/shell/frmSetSuperLink.h"

#include "pagewright/shell/ProgramValues.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/desktop/cCommonDlg.h"
#include "platform/window/AdoptedWidget.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pagewright::shell {

namespace {

// The chooser's view command for its icon view with thumbnails.
constexpr int32_t kThumbnailView = 28717;

}  // namespace

// Creates and wires the controls only; the action list stays empty until Init fills it, since its
// lines depend on debug mode.
frmSetSuperLink::frmSetSuperLink(QWidget* parent) : LayeredDialog(QSize(kClientWidth, kClientHeight), parent)
{
    setWindowTitle(QStringLiteral("设置超级链接"));
    frame1_ = new QGroupBox(QStringLiteral("设置"), this);
    frame1_->setGeometry(16, 32, 265, 89);
    auto* label1 = new QLabel(QStringLiteral("动作:"), frame1_);
    label1->setGeometry(8, 24, 49, 17);
    cmbAction_ = new QComboBox(frame1_);
    cmbAction_->setObjectName(QStringLiteral("cmbAction"));
    cmbAction_->setGeometry(40, 24, 177, 20);
    lb_ = new QLabel(QStringLiteral("地址:"), frame1_);
    lb_->setGeometry(8, 56, 49, 17);
    txtLocation_ = new QLineEdit(frame1_);
    txtLocation_->setObjectName(QStringLiteral("txtLocation"));
    txtLocation_->setGeometry(40, 56, 177, 20);
    txtLocation_->setReadOnly(true);
    QPalette grey = txtLocation_->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    txtLocation_->setPalette(grey);
    cmdBrowse_ = new QPushButton(QStringLiteral("浏览"), frame1_);
    cmdBrowse_->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse_->setGeometry(224, 56, 33, 20);
    // Hidden until the file action is chosen; cmbAction_Click shows and hides the three together.
    for (QWidget* w : std::initializer_list<QWidget*>{lb_, txtLocation_, cmdBrowse_}) w->hide();
    cmdOk_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setGeometry(168, 125, 49, 25);
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(224, 125, 49, 25);
    connect(cmbAction_, &QComboBox::currentIndexChanged, this, [this] { cmbAction_Click(); });
    connect(cmdBrowse_, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdOk_, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { close(); });

    BuildSurface(QStringLiteral("设置超链接"));
    WorkSpace()->LetLyFocusAppearance(3);
    // raise() puts the controls on top of the stacking order after BuildSurface, so nothing it
    // adds can cover them or take their clicks.
    for (QWidget* control : std::initializer_list<QWidget*>{frame1_, cmdOk_, cmdCancel_}) control->raise();
}

frmSetSuperLink::~frmSetSuperLink() = default;

QString frmSetSuperLink::FileFilter()
{
    // Labels and patterns alternate, parted by "|", and a pattern parts its extensions by ";". A
    // new entry needs both halves, or the pairs after it shift.
    return QStringLiteral("页面文件(.pg)|*.pg|") + QStringLiteral("可执行程序(.exe)|*.exe|") +
           QStringLiteral("图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png)|*.bmp;*.jpg;*.jpeg;*.gif;*.png|") +
           QStringLiteral("办公文档|*.doc;*.docx;*.xls;*.xlsx|") + QStringLiteral("幻灯片|*.ppt;*.pptx;*.pps;*.ppsx|") +
           QStringLiteral("所有文件|*.*");
}

void frmSetSuperLink::Init(const pw::Ref<sheetcraft::IWSObject>& o)
{
    const bool debug = sheetcraft::uiStatic()->IsInDebugMode();
    QStringList lines = {QStringLiteral("无"), QStringLiteral("回上一页"), QStringLiteral("链接到一个文件"),
                         QStringLiteral("关闭系统")};
    // A line's index is the action stored in the link, so the order is fixed: the debug lines take
    // 4 and 5 and must stay behind the four common ones.
    if (debug) lines << QStringLiteral("新建页面文件") << QStringLiteral("执行一次预演");
    cmbAction_->clear();
    cmbAction_->addItems(lines);
    o_ = o;
    const pw::Ref<sheetcraft::SuperLink> link = o ? o->SuperLink() : nullptr;
    int32_t action = link ? link->Action() : 0;
    if (!debug && action > kActionClose) action = kActionClose;
    // A stored action the list does not hold shows as none.
    cmbAction_->setCurrentIndex(action >= 0 && action < lines.size() ? action : 0);
    // The explicit call makes the file controls match the final line whatever signals the refill
    // sent; setCurrentIndex sends none when the line is already current.
    cmbAction_Click();
    if (link && link->Action() == kActionLaunchFile && link->Url()) txtLocation_->setText(link->Url()->value());
}

int32_t frmSetSuperLink::Action() const { return cmbAction_->currentIndex(); }

void frmSetSuperLink::cmbAction_Click()
{
    const bool file = Action() == kActionLaunchFile;
    for (QWidget* w : std::initializer_list<QWidget*>{lb_, txtLocation_, cmdBrowse_}) w->setVisible(file);
}

void frmSetSuperLink::cmdBrowse_Click()
{
    QString path, titles;
    bool readOnly = false;
    QString filter = FileFilter();
    int32_t filterIndex = 1;
    int32_t flags = pw::desktop::ofn::kHideReadOnly;
    // This folder is shared with the picture chooser of frmTextFormat, so each dialog opens where
    // the other left off.
    const QString last = values().lastFileFolder;
    const QString folder = last.isEmpty() ? sheetcraft::uiStatic()->DataProvider()->UsersPath() : last;
    pw::desktop::cCommonDlg chooser;
    // A cancelled chooser or an empty name leaves both the remembered folder and the address box
    // as they were.
    if (!chooser.VBGetOpenFileName(path, titles, true, false, readOnly, true, filter, filterIndex, folder,
                                   QStringLiteral("选择文件"), QString(), Owner(), flags, false,
                                   kThumbnailView) ||
        titles.isEmpty())
        return;
    // The chooser answers the folder (with its separator) and the name.
    const QFileInfo chosen(path + titles);
    values().lastFileFolder = chosen.absolutePath();
    txtLocation_->setText(chosen.absoluteFilePath());
}

void frmSetSuperLink::cmdOk_Click()
{
    if (o_) {
        // A new link object: the copy may share its link with the object
        // it was made from, which must stay as it was until the command
        // applies the change.
        const pw::Ref<sheetcraft::SuperLink> old = o_->SuperLink();
        const pw::Ref<sheetcraft::SuperLink> link = old ? old->Clone(false) : pw::makeRef<sheetcraft::SuperLink>();
        int32_t action = Action();
        QString location;
        if (action == kActionLaunchFile) {
            location = txtLocation_->text();
            // A file link without a file falls back to action 0, so no link is stored that has
            // nothing to open.
            if (location.isEmpty()) action = 0;
        }
        link->LetAction(action);
        // For every action but the file link, location is empty here, which also wipes an address
        // cloned from the old link.
        link->Url()->Letvalue(location);
        o_->SetSuperLink(link);
    }
    close();
}

void showSetSuperLink(const pw::Ref<sheetcraft::IWSObject>& copy)
{
    // The dialog lives on the stack: exec() returns once it is closed, and the caller finds the
    // result in copy itself, not in a return value.
    frmSetSuperLink dialog;
    dialog.Init(copy);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

}  // namespace pagewright::shell
