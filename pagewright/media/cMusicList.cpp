#include "pagewright/media/cMusicList.h"

#include "pagewright/winlib/StorePictures.h"
#include "pagewright/winlib/cWin.h"

#include "keelbase/core/Paths.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/GuidText.h"
#include "platform/desktop/cCommonDlg.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace pagewright {

namespace {

constexpr int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

constexpr int32_t kSelectedFill = rgb(128, 128, 255);
constexpr int32_t kSelectedFrame = rgb(0, 0, 128);
constexpr int32_t kHoverFill = rgb(192, 192, 255);
constexpr int32_t kModeColor = rgb(0, 139, 139);
constexpr int32_t kWhite = rgb(255, 255, 255);
const QString kListFace = QStringLiteral("宋体");

// The row's operations in its normal list.
enum RowOp { kOpSelectedFill, kOpSelectedFrame, kOpHoverFill, kOpText, kOpMarker };
// The play button's operations: its two glyphs, one of them shown, then its radio look.
enum PlayOp { kOpPlayGlyph, kOpPauseGlyph };

QString usersFolder()
{
    const auto provider = sheetcraft::uiStatic()->DataProvider();
    return provider ? provider->UsersPath() : QString();
}

// A regular file (links followed): a folder, a FIFO or a device is none.
bool isRegularFile(const QString& path)
{
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), error);
}

QString modeText(int32_t mode)
{
    if (mode == 0) return QStringLiteral("顺序");
    if (mode == 1) return QStringLiteral("随机");
    return {};
}

int32_t roundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

int32_t readLong(pw::Ref<pw::IProperties>& bag, const QString& key, int32_t fallback = 0)
{
    const pw::Variant v = bag->ReadProperty(key, pw::Variant(fallback));
    return v.isMissing() || v.isEmpty() ? fallback : v.toLong();
}

}  // namespace

cMusicList::cMusicList() : playList_(pw::makeRef<PlayList>()) {}

cMusicList::cMusicList(PlayList::RandomSource random) : playList_(pw::makeRef<PlayList>(std::move(random))) {}

cMusicList::~cMusicList() { ReleasePlayer(); }

void cMusicList::ReleasePlayer()
{
    if (player_ && playerCookie_) player_->eventSource().disconnect(playerCookie_);
    if (timer_ && timerCookie_) timer_->eventSource().disconnect(timerCookie_);
    playerCookie_ = timerCookie_ = 0;
    player_ = nullptr;
    timer_ = nullptr;
    // The layers go with their window; the next Init makes new ones.
    list_ = nullptr;
    playBar_ = nullptr;
    controls_.fill(nullptr);
}

cMusicList::LayerRef cMusicList::row(int32_t i) const
{
    if (!list_ || i < 0 || i >= list_->Children()->Count()) return {};
    return list_->Children()->Item(i);
}

bool cMusicList::isRow(const LayerRef& layer) const
{
    return layer && list_ && layer->Parent().get() == list_.get();
}

void cMusicList::Init(const LayerRef& oParent, int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight,
                      int32_t lRowHeight, const pw::Ref<pw::media::MediaPlayer>& player,
                      const pw::Ref<pw::Timer>& timer)
{
    listWidth_ = lWidth;
    listHeight_ = lHeight;
    rowHeight_ = lRowHeight;
    ReleasePlayer();
    player_ = player;
    timer_ = timer;
    if (player_)
        playerCookie_ = player_->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == u"StatusChange") PlayerStatusChange();
        });
    if (timer_)
        timerCookie_ = timer_->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == u"Timer") TimerTick();
        });
    if (rowCount_ == 0) {
        rowCount_ = lRowHeight > 0 ? std::clamp(lHeight / lRowHeight, 0, kMaxStoredRows) : 0;
        filePaths_ = QStringList(rowCount_);
        playList_->Init(0, rowCount_);
    }
    const pw::Ref<ILayerEventSinker> sink(this);

    list_ = oParent->AppendChild(pw::newGuidText(), lLeft, lTop, lWidth, lHeight, false);
    list_->LetLyFocusAppearance(layerdeck::qoLyFAppearanceNone);
    list_->LetDragDropMode(layerdeck::qoLyDDNone);

    const auto marker = storeLayerPicture(QStringLiteral("imgIsPlaying"));
    for (int32_t i = 0; i < rowCount_; ++i) {
        const auto r = list_->AppendChild(pw::newGuidText(), 1, i * lRowHeight, lWidth - 2, lRowHeight, false);
        r->LetLyFocusAppearance(layerdeck::qoLyFAppearanceNone);
        r->LetDragDropMode(layerdeck::qoLyDDDrag);
        const auto ops = r->Macros(layerdeck::qoMAWNormarl, false);
        ops->DrawBackGround(0, 0, -1, -1, kSelectedFill);
        ops->DrawFrame(0, 0, -1, -1, 0, 1, kSelectedFrame, 15);
        ops->DrawBackGround(0, 0, -1, -1, kHoverFill);
        ops->DrawString(QString(), QStringLiteral("Arial"), 9, 0, 0, 0, 0, 0, 0, 10, 10);
        ops->DrawPicture(marker, r->Width() - 14, 6, -1, -1, false, 0, 0);
        r->SetEventSinker(sink);
    }

    playBar_ = oParent->AppendChild(pw::newGuidText(), lLeft, lTop + lHeight, lWidth + 15, 42, false);
    playBar_->LetCanGetFocus(false);
    playBar_->LetDragDropMode(layerdeck::qoLyDDNone);
    playBar_->Macros(layerdeck::qoMAWNormarl, false)
        ->DrawPicture(storeLayerPicture(QStringLiteral("picPlayBar")), 1, 1, lWidth + 15, -1, false, 0, -1);

    const auto control = [&](const QRect& rect) {
        const auto layer = playBar_->AppendChild(pw::newGuidText(), rect.x(), rect.y(), rect.width(), rect.height(),
                                                 false);
        layer->LetCanGetFocus(false);
        layer->LetDragDropMode(layerdeck::qoLyDDNone);
        return layer;
    };
    const struct {
        Control which;
        const char* entry;
        bool radio;
    } buttons[] = {{Prev, "imgPrev", false}, {Play, "imgPlay", true}, {Next, "imgNext", false},
                   {Stop, "imgStop", false}, {Add, "imgAdd", false},  {Del, "imgDel", false}};
    for (const auto& b : buttons) {
        const auto layer = control(storeRect(QString::fromLatin1(b.entry)));
        if (b.radio) {
            const auto ops = layer->Macros(layerdeck::qoMAWNormarl, false);
            ops->DrawPicture(storeLayerPicture(QStringLiteral("imgPlayGlyph")), 12, 8, -1, -1, false, 0, -2);
            ops->DrawPicture(storeLayerPicture(QStringLiteral("imgPauseGlyph")), 11, 9, -1, -1, false, 0, -2);
            ops->ActAsRadioButton();
            ops->DisableMacro(kOpPauseGlyph);
        } else
            layer->Macros(layerdeck::qoMAWNormarl, false)->ActAsButton();
        layer->SetEventSinker(sink);
        controls_[b.which] = layer;
    }

    const QRect del = storeRect(QStringLiteral("imgDel"));
    const auto mute = control(QRect(del.x() + del.width(), del.y(), del.width(), del.height()));
    const auto muteOps = mute->Macros(layerdeck::qoMAWNormarl, false);
    muteOps->DrawPicture(storeLayerPicture(QStringLiteral("imgMute")), 3, 2, -1, -1, false, 0, -2);
    muteOps->DrawPicture(storeLayerPicture(QStringLiteral("imgMuteOff")), 3, 3, -1, -1, false, 0, -2);
    muteOps->ActAsButton();
    if (isMuted_)
        muteOps->DisableMacro(0);
    else
        muteOps->DisableMacro(1);
    mute->SetEventSinker(sink);
    controls_[Mute] = mute;

    const auto track = control(storeRect(QStringLiteral("imgSlide")));
    const auto trackOps = track->Macros(layerdeck::qoMAWNormarl, false);
    trackOps->DrawPicture(storeLayerPicture(QStringLiteral("imgSlide")), 0, 0, -1, -1, false, 0, -1);
    trackOps->DrawPicture(storeLayerPicture(QStringLiteral("imgSlideCenter")), 1, 1, -1, -1, false, 0, -1);
    trackOps->DrawPicture(storeLayerPicture(QStringLiteral("imgSlideCenter2")), 1, 1, 1, -1, false, 0, -1);
    controls_[Track] = track;

    // The thumb stays focusable, the layer default: the work space drags
    // only a layer it can select (the focus handler reads rows only).
    const QRect s = storeRect(QStringLiteral("imgSlider"));
    const auto thumb =
        playBar_->AppendChild(pw::newGuidText(), s.x() - 2, s.y() - 2, s.width() + 4, s.height() + 4, false);
    thumb->LetLyFocusAppearance(layerdeck::qoLyFAppearanceNone);
    thumb->LetMoveOrientation(layerdeck::qoOrientationWE);
    thumb->LetMoveLimit(layerdeck::qoOrientationWE, true, s.x() - 2);
    thumb->LetMoveLimit(layerdeck::qoOrientationWE, false, track->left() + track->Width());
    thumb->LetDragBehavior(layerdeck::qoLDBMoveWhileDrag);
    thumb->LetDragDropMode(layerdeck::qoLyDDDragDrop);
    thumb->LetMousePointer(layerdeck::qoMPHand);
    thumb->Macros(layerdeck::qoMAWNormarl, false)
        ->DrawPicture(storeLayerPicture(QStringLiteral("imgSlider")), 2, 2, -1, -1, false, 0, -1);
    thumb->Macros(layerdeck::qoMAWMouseTrack, false)
        ->DrawPicture(storeLayerPicture(QStringLiteral("imgSlider2")), 1, 1, -1, -1, false, 0, -1);
    thumb->SetEventSinker(sink);
    controls_[Thumb] = thumb;
    PlaceSlider();

    const auto label = control(storeRect(QStringLiteral("lbMode")));
    controls_[ModeLabel] = label;
    recordModeLabel(false);
    label->Macros(layerdeck::qoMAWNormarl, false)->ActAsButton();
    label->SetEventSinker(sink);
}

void cMusicList::recordModeLabel(bool replace)
{
    const auto label = controls_[ModeLabel];
    if (!label) return;
    const auto ops = label->Macros(layerdeck::qoMAWNormarl, false);
    // Another mode shows no text: its operation stays in place, disabled.
    const QString text = modeText(playList_->PlayMode());
    const QRect r = storeRect(QStringLiteral("lbMode"));
    const pw::Variant missing = pw::Variant::missing();
    ops->DrawString(text, kListFace, 12, 1, kModeColor, 0, 0, 2, 2, r.width(), r.height(), missing, -1,
                    int32_t(replace ? 0 : -1), int32_t(-1));
    if (text.isEmpty())
        ops->DisableMacro(0);
    else
        ops->EnableMacro(0);
}

int32_t cMusicList::sliderTravel() const
{
    const auto thumb = controls_[Thumb];
    if (!thumb) return 0;
    const int32_t min = thumb->MoveLimit(layerdeck::qoOrientationWE, true);
    const int32_t max = thumb->MoveLimit(layerdeck::qoOrientationWE, false) - thumb->Width();
    return std::max(max - min, 0);
}

void cMusicList::recordFill(int32_t width)
{
    const auto track = controls_[Track];
    if (!track) return;
    track->Macros(layerdeck::qoMAWNormarl, false)
        ->DrawPicture(storeLayerPicture(QStringLiteral("imgSlideCenter2")), 1, 1, width, -1, false, 0, -1, -1,
                      int32_t(2));
}

void cMusicList::PlaceSlider()
{
    const auto thumb = controls_[Thumb];
    if (!thumb) return;
    const int32_t d = roundHalfEven(double(sliderTravel()) * volume_ / 100.0);
    recordFill(d);
    thumb->Letleft(pw::Variant::missing(), thumb->MoveLimit(layerdeck::qoOrientationWE, true) + d);
    ApplyVolume();
}

void cMusicList::LetVolume(int32_t value)
{
    volume_ = std::clamp(value, 0, 100);
    PlaceSlider();
}

void cMusicList::Draging(const LayerRef& oSender, int32_t, int32_t)
{
    const auto thumb = controls_[Thumb];
    if (!oSender || !thumb || oSender.get() != thumb.get()) return;
    const int32_t travel = sliderTravel();
    const int32_t d = std::clamp(thumb->left() - thumb->MoveLimit(layerdeck::qoOrientationWE, true), 0, travel);
    recordFill(d);
    volume_ = travel > 0 ? std::clamp(roundHalfEven(100.0 * d / travel), 0, 100) : 0;
    ApplyVolume();
}

void cMusicList::ApplyVolume()
{
    if (player_) player_->LetVolume(isMuted_ ? 0 : volume_);
}

void cMusicList::ClosePlayer()
{
    isClosingPlayer_ = true;
    if (player_) player_->close();
    isClosingPlayer_ = false;
}

bool cMusicList::playPressed() const
{
    const auto play = controls_[Play];
    return play && play->Macros(layerdeck::qoMAWNormarl, false)->RadioTag() != 0;
}

void cMusicList::setPlayPressed(bool pressed)
{
    if (const auto play = controls_[Play]) play->Macros(layerdeck::qoMAWNormarl, false)->LetRadioTag(pressed ? 1 : 0);
}

QString cMusicList::ResolvePath(const QString& stored)
{
    if (stored.isEmpty()) return {};
    if (keelbase::paths::isAbsoluteStored(stored)) return pw::media::namesLocalFile(stored) ? stored : QString();
    const QString users = usersFolder();
    if (users.isEmpty()) return {};
    return keelbase::paths::confinedLocal(users, stored);
}

QString cMusicList::rowText(int32_t i) const
{
    if (i < 0 || i >= filePaths_.size() || filePaths_[i].isEmpty()) return {};
    const QString& stored = filePaths_[i];
    const qsizetype cut = std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\'));
    return QString::number(i + 1) + u'.' + stored.mid(cut + 1);
}

bool cMusicList::startRow(int32_t i)
{
    const QString path = ResolvePath(filePaths_.value(i));
    if (!isRegularFile(path)) return false;
    if (player_) player_->LetURL(path);
    playList_->Play(i);
    return true;
}

void cMusicList::layoutAll()
{
    const auto ws = list_ ? pw::refCast<layerdeck::qoWorkSpace>(list_->WorkSpace())
                        : pw::Ref<layerdeck::qoWorkSpace>();
    if (ws) ws->Layout();
}

void cMusicList::BeforeLayout(const LayerRef& oSender, const GdiRef&, const PlusRef&, int32_t&)
{
    if (oSender && controls_[Play] && oSender.get() == controls_[Play].get()) {
        // Pressed while the music plays: the button offers to pause it.
        const auto ops = oSender->Macros(layerdeck::qoMAWNormarl, false);
        const bool playing = ops->RadioTag() != 0;
        ops->EnableMacro(playing ? kOpPauseGlyph : kOpPlayGlyph);
        ops->DisableMacro(playing ? kOpPlayGlyph : kOpPauseGlyph);
        return;
    }
    if (!isRow(oSender)) return;
    const int32_t i = oSender->Index();
    const auto ops = oSender->Macros(layerdeck::qoMAWNormarl, false);
    const bool selected = i == selectedRow_;
    if (selected) {
        ops->EnableMacro(kOpSelectedFill);
        ops->EnableMacro(kOpSelectedFrame);
        ops->DisableMacro(kOpHoverFill);
    } else {
        ops->DisableMacro(kOpSelectedFill);
        ops->DisableMacro(kOpSelectedFrame);
        if (oSender->OnTrack())
            ops->EnableMacro(kOpHoverFill);
        else
            ops->DisableMacro(kOpHoverFill);
    }
    const QString text = rowText(i);
    if (!text.isEmpty()) {
        const bool light = oSender->OnTrack() || oSender->FirstSelected() || selected;
        ops->DrawString(text, kListFace, 12, 0, light ? kWhite : 0, 0, 1, 0, 0, listWidth_, rowHeight_,
                        pw::Variant::missing(), -1, int32_t(kOpText));
        ops->EnableMacro(kOpText);
    } else {
        ops->DisableMacro(kOpText);
    }
    if (playList_->GetPlay() == i)
        ops->EnableMacro(kOpMarker);
    else
        ops->DisableMacro(kOpMarker);
}

void cMusicList::DblClick(const LayerRef& oSender, int32_t, int32_t)
{
    if (!isRow(oSender)) return;
    const int32_t i = oSender->Index();
    if (i >= playList_->Count()) return;
    ClosePlayer();
    playList_->Play(-1);
    startRow(i);
    setPlayPressed(true);
}

void cMusicList::MouseUp(const LayerRef& oSender, int16_t, int16_t, int32_t, int32_t)
{
    if (!oSender) return;
    const auto is = [&](Control c) { return controls_[c] && oSender.get() == controls_[c].get(); };
    if (is(Add)) {
        if (playList_->Count() < rowCount_) addFiles();
    } else if (is(Del)) {
        deleteSelected();
    } else if (is(Play)) {
        if (playList_->GetPlay() == -1) {
            if (selectedRow_ < playList_->Count())
                startRow(selectedRow_);
            else
                setPlayPressed(false);
        } else if (player_) {
            if (playPressed())
                player_->play();
            else
                player_->pause();
        }
    } else if (is(Prev) || is(Next)) {
        const int32_t i = is(Prev) ? playList_->GetPrev() : playList_->GetNext();
        ClosePlayer();
        playList_->Play(-1);
        if (i == -1) return;
        if (startRow(i)) setPlayPressed(true);
    } else if (is(Stop)) {
        if (playList_->GetPlay() == -1) return;
        setPlayPressed(false);
        ClosePlayer();
        playList_->Play(-1);
    } else if (is(Mute)) {
        isMuted_ = !isMuted_;
        const auto ops = controls_[Mute]->Macros(layerdeck::qoMAWNormarl, false);
        if (isMuted_) {
            ops->DisableMacro(0);
            ops->EnableMacro(1);
        } else {
            ops->EnableMacro(0);
            ops->DisableMacro(1);
        }
        ApplyVolume();
    } else if (is(ModeLabel)) {
        playList_->LetPlayMode(playList_->PlayMode() != 0 ? 0 : 1);
        recordModeLabel(true);
    }
}

void cMusicList::addFiles()
{
    QString& last = lastDialogFolder_ ? *lastDialogFolder_ : ownLastDialogFolder_;
    const QString folder = last.isEmpty() ? usersFolder() : last;
    const auto ws = list_ ? pw::refCast<layerdeck::qoWorkSpace>(list_->WorkSpace())
                        : pw::Ref<layerdeck::qoWorkSpace>();
    const int32_t owner = ws && ws->WorkArea() ? ws->WorkArea()->hWnd() : 0;
    pw::desktop::cCommonDlg chooser;
    QString path, titles, filter = QStringLiteral("图片文件|*.mp3;*.midi;*.wav");
    bool readOnly = false;
    int32_t filterIndex = 1, flags = 4;
    if (!chooser.VBGetOpenFileName(path, titles, true, true, readOnly, false, filter, filterIndex, folder,
                                   QStringLiteral("选择音乐"), QString(), owner, flags, false, 28717))
        return;
    last = path;
    QStringList files;
    for (const QString& name : titles.split(QChar(0), Qt::SkipEmptyParts)) files << path + name;
    AddFiles(files);
}

void cMusicList::AddFiles(const QStringList& paths)
{
    if (rowCount_ == 0) {
        rowCount_ = kDefaultRows;
        filePaths_ = QStringList(rowCount_);
        playList_->Init(0, rowCount_);
    }
    for (const QString& file : paths) {
        if (playList_->Count() >= rowCount_) break;
        const int32_t n = playList_->Count();
        filePaths_[n] = file;
        if (const auto r = row(n)) {
            r->LetTooltipTitle(QStringLiteral("提示"));
            r->LetTooltipText(filePaths_[n]);
            // The add button's place holds no picture: no icon.
            r->LetTooltipIcon(0);
        }
        playList_->Add();
    }
}

void cMusicList::deleteSelected()
{
    const int32_t selected = selectedRow_;
    if (selected < 0 || selected >= rowCount_ || selected == playList_->GetPlay() || filePaths_[selected].isEmpty())
        return;
    const int32_t n = playList_->Count();
    for (int32_t j = selected; j <= n - 2; ++j) {
        filePaths_[j] = filePaths_[j + 1];
        if (const auto r = row(j)) r->LetTooltipText(ResolvePath(filePaths_[j]));
    }
    filePaths_[n - 1].clear();
    if (const auto r = row(n - 1)) {
        r->LetTooltipTitle(QString());
        r->LetTooltipText(QString());
    }
    playList_->Remove(selected);
}

void cMusicList::AfterDrag(const LayerRef& oSender, int32_t, int32_t)
{
    if (!isRow(oSender)) return;
    const int32_t count = playList_->Count();
    const int32_t a = oSender->Index();
    if (count <= 1 || a >= count) return;
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(oSender->WorkSpace());
    LayerRef target = ws ? ws->MouseLayer() : LayerRef();
    if (!target || target.get() == oSender.get() || !isRow(target)) return;
    if (target->Index() >= count) target = row(count - 1);
    const int32_t b = target->Index();
    const QString moved = filePaths_[a];
    if (b < a)
        for (int32_t k = a; k > b; --k) filePaths_[k] = filePaths_[k - 1];
    else
        for (int32_t k = a; k < b; ++k) filePaths_[k] = filePaths_[k + 1];
    filePaths_[b] = moved;
    for (int32_t k = std::min(a, b); k <= std::max(a, b); ++k)
        if (const auto r = row(k)) r->LetTooltipText(ResolvePath(filePaths_[k]));
    // The play list follows the files, so the marker and the next song
    // stay with the music that moved.
    playList_->MoveIndex(a, b);
    if (selectedRow_ == a) selectedRow_ = static_cast<int16_t>(b);
}

void cMusicList::GotFocus(const LayerRef& oSender, const LayerRef&)
{
    if (isRow(oSender)) selectedRow_ = static_cast<int16_t>(oSender->Index());
}

void cMusicList::PlayerStatusChange()
{
    if (!player_ || player_->playState() != 8) return;
    if (isClosingPlayer_) {
        isClosingPlayer_ = false;
        return;
    }
    if (playList_->PlayMode() == 1 && playList_->Count() == playList_->GetPlay() + 1) playList_->ReList();
    const int32_t i = playList_->GetNext();
    if (i < 0) return;
    // Kept alive across the player's own notices raised inside LetURL.
    const pw::Ref<cMusicList> keep(this);
    player_->LetURL(ResolvePath(filePaths_.value(i)));
    if (player_) player_->play();
    playList_->Play(i);
    layoutAll();
    if (timer_) timer_->LetEnabled(true);
}

void cMusicList::TimerTick()
{
    if (player_) player_->play();
    if (timer_) timer_->LetEnabled(false);
}

QString cMusicList::ClassName() { return QStringLiteral("Pagewright.cMusicList"); }

void cMusicList::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    // The state file is outside input: counts and volume are kept in range,
    // and rows stay filled from the top.
    isMuted_ = op->ReadProperty(QStringLiteral("3"), pw::Variant(false)).toBool();
    volume_ = std::clamp(readLong(op, QStringLiteral("4")), 0, 100);
    rowCount_ = readLong(op, QStringLiteral("0"));
    if (rowCount_ < 0 || rowCount_ > kMaxStoredRows) rowCount_ = 0;
    playList_->LetPlayMode(readLong(op, QStringLiteral("1")));
    if (rowCount_ == 0) {
        filePaths_.clear();
        playList_->Init(0, 0);
        return;
    }
    filePaths_ = QStringList(rowCount_);
    const int32_t n = std::clamp(readLong(op, QStringLiteral("2")), 0, rowCount_);
    int32_t filled = 0;
    for (int32_t i = 0; i < n; ++i) {
        const pw::Variant v = op->ReadProperty(QStringLiteral("s") + QString::number(i), pw::Variant(QString()));
        const QString path = v.isMissing() || v.isEmpty() ? QString() : v.toString();
        if (!path.isEmpty()) filePaths_[filled++] = path;
    }
    playList_->Init(filled, rowCount_);
}

void cMusicList::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("3"), pw::Variant(isMuted_));
    op->WriteProperty(QStringLiteral("4"), pw::Variant(volume_));
    op->WriteProperty(QStringLiteral("0"), pw::Variant(rowCount_));
    op->WriteProperty(QStringLiteral("1"), pw::Variant(playList_->PlayMode()));
    if (rowCount_ == 0) return;
    const int32_t n = playList_->Count();
    op->WriteProperty(QStringLiteral("2"), pw::Variant(n));
    for (int32_t i = 0; i < n; ++i)
        op->WriteProperty(QStringLiteral("s") + QString::number(i), pw::Variant(filePaths_.value(i)));
}

}  // namespace pagewright
