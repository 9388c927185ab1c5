// The page window's content editors: the format dialog for texts and
// pictures, file choosers for the kinds that show a file, and the slide
// show's settings.

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmPageViewer.h"

#include "keelbase/runtime/Timer.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include "platform/Error.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WidgetHost.h"

#include <QFileInfo>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

// Object kinds.
enum : int32_t {
    kKindText = 1,
    kKindPicture = 2,
    kKindGif = 4,
    kKindHotArea = 8,
    kKindButton = 16,
    kKindSlideShow = 0x2000,
    kKindWord = 0x4000,
    kKindExcel = 0x8000,
    kKindPdf = 0x10000,
    kKindHtml = 0x20000,
    kKindFlash = 0x40000,
    kKindVideo = 0x80000,
};
constexpr int32_t kLockContent = 8;
constexpr int32_t kSourceFile = 3;

struct SourceChooser {
    int32_t kind;
    const char16_t* filter;
    const char16_t* title;
};
constexpr SourceChooser kSourceChoosers[] = {
    {kKindSlideShow, u"幻灯片文档|*.ppt;*.pps;*.pptx;*.ppsx", u"选择幻灯片"},
    {kKindWord, u"Word文档|*.doc;*.docx", u"选择Word文档"},
    {kKindExcel, u"Excel文档|*.xls;*.xlsx", u"选择Excel文档"},
    {kKindPdf, u"Pdf文档|*.pdf", u"选择Pdf文档"},
    {kKindGif, u"动画图片(gif格式)|*.gif", u"选择gif动画"},
    {kKindFlash, u"Flash动画|*.swf;*.flv", u"选择Flash动画"},
    {kKindHtml, u"Web页面(*.htm;*.html)|*.htm;*.html", u"选择Web页面"},
    {kKindVideo, u"视频(*.Avi;*.Mpg;*.Mpeg)|*.Avi;*.Mpg;*.Mpeg", u"选择视频"},
};

bool isFileShowingKind(int32_t kind)
{
    return kind == kKindWord || kind == kKindExcel || kind == kKindPdf || kind == kKindHtml || kind == kKindVideo ||
           kind == kKindGif || kind == kKindFlash;
}

}  // namespace

void frmPageViewer::EditSelectedContent()
{
    if (!m_UIPrivate) return;
    const Selection selected = GetSelectedObject();
    if (!selected.layer || selected.layer->TagLong() != 0 || !selected.object) return;
    const pw::Ref<sheetcraft::IWSObject> object = selected.object;
    const int32_t kind = object->GetType();
    if (kind == kKindHotArea || kind == kKindButton) return;
    const bool locked = object->LockMode() & kLockContent;
    if (kind == kKindSlideShow) {
        if (locked || !ChooseObjectSourceFile(object)) return;
        if (laterDialogs().presentationSettings) laterDialogs().presentationSettings(object);
        if (const pw::Ref<sheetcraft::Page> page = m_UIPrivate->Page()) page->LetIsChanged(true);
        m_UIPrivate->DrawLayer(nullptr);
        if (const auto ws = pw::refCast<layerdeck::qoWorkSpace>(m_UIPrivate->WorkSpace())) ws->Layout();
    } else if (isFileShowingKind(kind)) {
        if (locked) return;
        const pw::Ref<sheetcraft::IWSObject> copy = object->Clone(true);
        if (ChooseObjectSourceFile(copy))
            m_UIPrivate->SetContent(selected.layer->Parent(), selected.layer, object, pw::Variant(copy), false);
    } else if (kind == kKindText || kind == kKindPicture) {
        // The dialog opens once the event that asked has returned.
        auto timer = pw::makeRef<keelbase::Timer>();
        m_Tmr = timer;
        timer->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == QLatin1String("Timer")) OpenObjectEditor();
        });
        timer->LetInterval(1);
        timer->LetEnabled(true);
    }
}

void frmPageViewer::OpenObjectEditor()
{
    if (const auto timer = pw::refCast<keelbase::Timer>(m_Tmr)) timer->LetEnabled(false);
    // Dropped after this tick has returned: the timer is still raising it.
    const pw::Ref<pw::Object> ending = std::exchange(m_Tmr, nullptr);
    if (!m_UIPrivate) return;
    const Selection selected = GetSelectedObject();
    if (!selected.layer || selected.layer->TagLong() != 0 || !selected.object) return;
    const int32_t kind = selected.object->GetType();
    if (kind == kKindHotArea || kind == kKindButton) return;
    const pw::Ref<sheetcraft::IWSObject> copy = selected.object->Clone(true);
    if (!laterDialogs().format) return;
    laterDialogs().format(this, copy);
    try {
        if (picRoot_) picRoot_->widget()->setFocus();
        // An unchanged copy records nothing and leaves the other selected
        // objects their own format.
        applyFormatClone(m_UIPrivate, selected.layer, selected.object, copy);
    } catch (const pw::Error& e) {
        const auto owner = pw::window::AdoptedWidget::of(this);
        dialogs::service().messageBox(QStringLiteral("设置Content的时候出了问题\r\n") + e.description(), QString(),
                                      dialogs::Buttons::Ok, dialogs::Icon::None,
                                      owner ? int32_t(owner->handle()) : -1);
    }
}

bool frmPageViewer::ChooseObjectSourceFile(const pw::Ref<sheetcraft::IWSObject>& oWsObj)
{
    if (!oWsObj) return false;
    const int32_t kind = oWsObj->GetType();
    if (kind == kKindSlideShow && oWsObj->Url() && !oWsObj->Url()->value().isEmpty()) return true;
    const SourceChooser* row = nullptr;
    for (const SourceChooser& r : kSourceChoosers)
        if (r.kind == kind) row = &r;
    if (!row) return false;
    dialogs::OpenRequest request;
    request.title = QString::fromUtf16(row->title);
    request.filter = QString::fromUtf16(row->filter);
    request.filterIndex = 1;
    request.mustExist = true;
    request.folder = values().lastFileFolder.isEmpty() ? sheetcraft::uiStatic()->DataProvider()->UsersPath()
                                                       : values().lastFileFolder;
    const auto owner = pw::window::AdoptedWidget::of(this);
    request.owner = owner ? int32_t(owner->handle()) : -1;
    request.view = dialogs::FileView::Thumbnails;  // the list view command 28717
    const dialogs::OpenResult chosen = dialogs::service().open(request);
    if (chosen.files.isEmpty() || chosen.files.first().isEmpty()) return false;
    const QFileInfo file(chosen.files.first());
    values().lastFileFolder = file.absolutePath() + u'/';
    if (oWsObj->Url()) oWsObj->Url()->SetValue(kSourceFile, file.absoluteFilePath());
    return true;
}

}  // namespace pagewright::shell
