#include "pagewright/shell/frmPageViewer.h"

#include "pagewright/project/pUIHostPic.h"
#include "pagewright/shell/ProgramValues.h"
#include "platform/controls/Kinds.h"
#include "pagewright/winlib/Screen.h"
#include "pagewright/winlib/mSkinner.h"

#include "keelbase/core/ArrayList.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"

#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WidgetHost.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace pagewright::shell {

namespace {

// The strip the page window leaves below its picture box.
constexpr int kBottomStrip = 25;

}  // namespace

frmPageViewer::frmPageViewer(QWidget* parent) : QWidget(parent)
{
    pw::window::AdoptedWidget::adopt(this);
    picRoot_ = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), QSize(1, 1));
    picRoot_->widget()->setParent(this);
    picRootBox_ = pw::makeRef<pw::controls::PictureBox>(picRoot_, QStringLiteral("picRoot"));
    picRootBox_->LetOLEDropMode(1);  // drops reach the designer through its record
    picRoot_->show();
    // Form_Load.
    skinned_ = pagewright::mSkinner::AttachSkin(this) != 0;
}

frmPageViewer::~frmPageViewer()
{
    if (skinned_) pagewright::mSkinner::DetachSkin(this);
    if (m_Screen) m_Screen->Restore();
    if (m_UIPrivate) {
        m_UIPrivate->Destroy();
        m_UIPrivate = nullptr;
        m_UI = nullptr;
    }
    if (picRoot_) picRoot_->destroy();
}

void frmPageViewer::InitDesigner(pw::widgets::KeyedTab* tab)
{
    if (m_UIPrivate) return;
    host_ = pw::makeRef<pagewright::pUIHostPic>();
    host_->Init(QStringLiteral("Sheetcraft"), picRootBox_, tab);
    const pw::Ref<sheetcraft::UIStatic> uiStatic = pw::makeRef<sheetcraft::Global>()->UI();
    m_UIPrivate = pw::refCast<sheetcraft::IUIPrivate>(
        pw::makeRef<sheetcraft::Global>()->NewDesigner(host_, uiStatic->UnDoReDoList()));
    m_UIPrivate->RegisterUserDefinedOleFormat(values().designerClipboardFormat);
    m_UI = pw::refCast<sheetcraft::UI>(m_UIPrivate);
    m_UI->SetTransitionEffect(values().pageTransitionEffect);
    m_UI->eventSource().connect([this](const QString& event, pw::Args& args) {
        if (event == QLatin1String("NavigateComplete")) loadComplete_ = true;
        onDesignerEvent(event, args);
    });
    watchPicRoot();
    placePicRoot();
}

void frmPageViewer::LoadPageIntoViewer(pw::Ref<sheetcraft::Page>& oPage, int32_t lEditMode, bool bIsPreplay,
                                       const QString& sWsObjGUID, int32_t lLeftPos, int32_t lTopPos)
{
    loadComplete_ = false;
    if (bIsPreplay && oPage) {
        // Frameless and full-screen before the load, so the designer sizes
        // its work space to the window that shows it.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // On its own the window is titled as a tab shows it: by the page.
        setWindowTitle(oPage->Caption().isEmpty() ? pw::window::dialogs::programTitle() : oPage->Caption());
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setAutoFillBackground(true);
        if (QScreen* primary = QGuiApplication::primaryScreen()) setGeometry(primary->geometry());
        keyPreview_ = true;
    }
    m_UIPrivate->LoadPage(oPage, lEditMode, bIsPreplay, sWsObjGUID, lLeftPos, lTopPos);
    if (!bIsPreplay || !oPage) return;
    auto history = pw::makeRef<keelbase::ArrayList>();
    history->Add(pw::Variant(int32_t(1)));
    history->Add(pw::Variant(oPage->GUID() + QStringLiteral(".pg")));
    m_UIPrivate->SetHistory(history);
    m_Screen = std::make_unique<pagewright::Screen>();
    // The display switches to the page's size where the desktop lets it
    // (RandR on X11); elsewhere the page shows at its own size, centred.
    m_Screen->SetIt(oPage->Width(), oPage->Height(), false);
    placePicRoot();
}

void frmPageViewer::PreplayPage(const QString& sPageGUID) { m_UIPrivate->Preplay(sPageGUID); }

int32_t frmPageViewer::EditMode() const { return m_UIPrivate->EditMode(); }
pw::Ref<sheetcraft::Page> frmPageViewer::LoadedPage() const { return m_UIPrivate->Page(); }
bool frmPageViewer::DrawGrid() const { return m_UIPrivate->DrawGrid(); }
void frmPageViewer::LetDrawGrid(bool value) { m_UIPrivate->LetDrawGrid(value); }
void frmPageViewer::ReadData() { m_UIPrivate->ReadData(); }
void frmPageViewer::DrawLayer(const pw::Ref<layerdeck::qoLayer>& oLayer) { m_UIPrivate->DrawLayer(oLayer); }

bool frmPageViewer::SavePage(const QString& sPath)
{
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return false;
    const pw::Ref<sheetcraft::Page> page = m_UIPrivate->Page();
    if (!page) return false;
    if (m_UIPrivate->EditMode() == sheetcraft::qoEdit) return m_UIPrivate->Save(page->Url(), true);
    QString path = sPath;
    if (path.isEmpty()) path = AskSaveFilePath(QStringLiteral("保存"), page->Caption(), values().lastFileFolder, false);
    if (path.isEmpty()) return false;
    return m_UIPrivate->Save(path, true);
}

bool frmPageViewer::PromptSaveIfChanged()
{
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return true;
    const pw::Ref<sheetcraft::Page> page = m_UIPrivate->Page();
    if (!page || !page->IsChanged()) return true;
    const auto owner = pw::window::AdoptedWidget::of(this);
    // Closing the program asks about each changed page: the question names
    // the page, by its caption or else its file.
    QString name = page->Caption();
    if (name.isEmpty()) name = QFileInfo(page->Url()).fileName();
    const QString question = QStringLiteral("当前文件已经改变，是否保存!");
    const pw::window::dialogs::Answer answer = pw::window::dialogs::service().messageBox(
        name.isEmpty() ? question : QStringLiteral("页面“%1”：\n").arg(name) + question, QStringLiteral("提示保存"),
        pw::window::dialogs::Buttons::YesNoCancel, pw::window::dialogs::Icon::Question,
        owner ? int32_t(owner->handle()) : -1);
    if (answer == pw::window::dialogs::Answer::No) return true;
    if (answer != pw::window::dialogs::Answer::Yes) return false;
    return SavePage(QString());
}

QString frmPageViewer::AskSaveFilePath(const QString& title, const QString& defaultName, const QString& folder,
                                       bool pictures)
{
    pw::window::dialogs::SaveRequest request;
    request.title = title;
    request.filter = pictures ? QStringLiteral("超文本文档|*.pg|JPEG 图片|*.jpeg|PNG 可移植网络图形格式|*.png")
                              : QStringLiteral("超文本文档|*.pg");
    request.fileName = defaultName;
    request.folder = folder.isEmpty() ? sheetcraft::uiStatic()->DataProvider()->UsersPath() : folder;
    const auto owner = pw::window::AdoptedWidget::of(this);
    request.owner = owner ? int32_t(owner->handle()) : -1;
    const QString chosen = pw::window::dialogs::service().save(request).file;
    if (!chosen.isEmpty()) values().lastFileFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

void frmPageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePicRoot();
}

void frmPageViewer::placePicRoot()
{
    if (!m_UIPrivate || !picRoot_) return;
    if (m_Screen) {
        const pw::Ref<sheetcraft::Page> page = m_UIPrivate->Page();
        const QSize pageSize = page ? QSize(page->Width(), page->Height()) : size();
        picRoot_->resize(pageSize);
        picRoot_->moveTo(QPoint((width() - pageSize.width()) / 2, (height() - pageSize.height()) / 2));
        return;
    }
    picRoot_->moveTo(QPoint(0, 0));
    picRoot_->resize(QSize(std::max(width(), 1), std::max(height() - kBottomStrip, 1)));
}

}  // namespace pagewright::shell
