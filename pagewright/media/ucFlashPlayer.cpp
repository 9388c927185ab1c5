#include "pagewright/media/ucFlashPlayer.h"

#include "pagewright/media/PlayerMembers.h"
#include "pagewright/media/WarningPanel.h"
#include "pagewright/media/ucWsControlPlayer.h"

#include "layerdeck/layers/qoLayer.h"
#include "platform/Binding.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/Url.h"

namespace pagewright {

ucFlashPlayer::ucFlashPlayer(QWidget* parent, const QString& name)
    : UserControl(parent, name, noEvents(), QStringLiteral("ucFlashPlayer"))
{
    wb_ = pw::makeRef<FlashMovie>(widget(), QStringLiteral("Wb"));
    // The settings the movie control is made with.
    wb_->LetWMode(QStringLiteral("Window"));
    wb_->LetQuality(QStringLiteral("High"));
    wb_->LetScaleMode(2);
    wb_->LetLoop(true);
    wb_->LetMenu(true);
    wb_->LetAllowNetworking(QStringLiteral("all"));
    wb_->LetAllowFullScreen(QStringLiteral("false"));
    // A fetched movie plays from its local copy; a failed fetch shows the
    // warning panel.
    resolution_.setCompletion([this](const QString& path) {
        if (path.isEmpty()) {
            wb_->LetMovie(QString());
            return showMovie(false);
        }
        currentFile_ = path;
        startMovie(true);
    });
    Resize();
}

ucFlashPlayer::~ucFlashPlayer() { terminateOnce(); }

void ucFlashPlayer::LoadFile(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& o, int32_t, int32_t, int32_t,
                             int32_t, int32_t)
{
    LoadFile(oUI, pw::refCast<sheetcraft::IWSObject>(o));
}

void ucFlashPlayer::LoadFile(const pw::Ref<pw::Object>& UI, const pw::Ref<sheetcraft::IWSObject>& o)
{
    const pw::Ref<sheetcraft::Url> url = o ? o->Url() : nullptr;
    const QString s = url ? url->value() : QString();
    const pw::Ref<sheetcraft::DataProvider> provider = providerOfDesigner(UI);
    const bool fileMode = !provider || provider->Mode() == sheetcraft::qoDataPvFile;
    const sheetcraft::SourceResolution::Answer source = resolution_.resolve(provider.get(), s);
    using Outcome = sheetcraft::SourceResolution::Outcome;
    switch (source.outcome) {
        case Outcome::Show:
            currentFile_ = source.path;
            startMovie();
            break;
        case Outcome::Fetching:
            // The movie control names the movie until the fetch reports.
            currentFile_ = s;
            wb_->showRemote(s);
            showMovie(true);
            break;
        default:
            // File mode keeps the text as the current file, existing or not,
            // an empty one included.
            if (fileMode) currentFile_ = s;
            showMovie(false);
            break;
    }
    LetVisible(true);
}

void ucFlashPlayer::startMovie(bool fetched)
{
    showMovie(true);
    if (fetched)
        wb_->playFetched(currentFile_);
    else
        wb_->LetMovie(currentFile_);
    wb_->Play();
    wb_->LetScaleMode(2);
}

void ucFlashPlayer::showMovie(bool shown)
{
    wb_->LetVisible(shown);
    Refresh();
}

void ucFlashPlayer::StopPlay()
{
    showMovie(false);
    wb_->StopPlay();
    wb_->LetMovie(QString());
}

void ucFlashPlayer::Unload()
{
    layer_.reset();
    StopPlay();
}

void ucFlashPlayer::Move(const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
                         const pw::Variant& lHeight)
{
    UserControl::Move(lLeft.toDouble(), lTop.toDouble(), lWidth, lHeight);
}

bool ucFlashPlayer::warningShown() const { return WindowedControl::Visible() && !wb_->WindowedControl::Visible(); }

QRect ucFlashPlayer::warningRect() const
{
    const std::shared_ptr<pw::window::WidgetHost> window = host();
    const QSize size = window ? window->clientSize() : QSize(WindowedControl::Width(), WindowedControl::Height());
    return warningPanelRect(size.width(), size.height());
}

void ucFlashPlayer::Paint()
{
    if (wb_->Visible()) return;
    if (const uint32_t dc = hDC()) paintWarningPanel(dc, warningRect().topLeft(), kWarning, 24);
}

void ucFlashPlayer::Resize()
{
    const std::shared_ptr<pw::window::WidgetHost> window = host();
    if (!window) return;
    const QSize size = window->clientSize();
    wb_->WindowedControl::Move(0, 0, pw::Variant(size.width()), pw::Variant(size.height()));
}

void ucFlashPlayer::Terminate() { showMovie(false); }

const pw::MemberTable* ucFlashPlayer::memberTable() const
{
    using pw::bind::member;
    using T = ucFlashPlayer;
    using LoadFn = void (T::*)(const pw::Ref<pw::Object>&, const pw::Ref<sheetcraft::IWSObject>&);
    static const pw::MemberTable& table =
        pw::permanentTable(playerMembers<T>(*UserControl::memberTable(), member<T>(static_cast<LoadFn>(&T::LoadFile))));
    return &table;
}

}  // namespace pagewright
