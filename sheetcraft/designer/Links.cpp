// Links: following the link of a clicked object in view mode. A page link
// loads its page here (asking for its password first), a back link returns
// to the page recorded last, a file or folder link goes to the link
// launcher, and closing, a new page and a preview go to the host.

#include "sheetcraft/designer/UI.h"

#include "keelbase/storage/modSysFuncs.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Variant.h"
#include "platform/window/Dialogs.h"
#include "platform/window/HostWindow.h"
#include "platform/window/LinkLauncher.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/ItemFiles.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace sheetcraft {

namespace {

namespace dialogs = pw::window::dialogs;

const QString kPasswordPrompt = QStringLiteral("该页面需要密码才能访问，请输入密码");
const QString kPasswordTitle = QStringLiteral("输入密码");
const QString kPasswordRefused = QStringLiteral("密码不正确，拒绝访问！");
const QString kPasswordRefusedTitle = QStringLiteral("警告");
const QString kNoFilesWhenRemote = QStringLiteral("远程模式下暂时不支持普通文件的连接");
// An entry reads page|object GUID|left|top, in the order followPageLink joins them; an entry with
// fewer fields is dropped without navigating.
constexpr int kBackEntryFields = 4;

// A back entry's scroll position: a number rounded half to even; one that
// does not read as a number or leaves 32 bits is -1 (no scroll).
int32_t backEntryPosition(const QString& field)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return -1;
    const double rounded = pw::roundHalfEven(value);
    // The range is tested before the cast, because converting a double that int32_t cannot hold is
    // undefined. In range, "2.5" gives 2 and "3.5" gives 4.
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(rounded);
}

// A path rather than an item key: a leading "/" or a drive colon.
bool isAbsoluteLinkPath(const QString& value)
{
    // "/a/b.jpg" and "C:\b.jpg" pass; "17" and a key that starts with "{" do not, and
    // linkedFileName looks those up in the storage.
    return value.startsWith(u'/') || (value.size() >= 2 && value[1] == u':' && value[0].isLetter());
}

bool isWholeNumber(const QString& value)
{
    // Static, so the pattern is compiled once. The plus sign makes an empty string fail.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(value).hasMatch();
}

}  // namespace

// Finds the object through the variant tag that the loader put on its layer, then either hands the
// action to the host as an event or follows the link through ExecuteSuperLink.
void UI::LaunchClickedLink(int32_t Shift)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    const pw::Ref<layerdeck::qoLayer> layer = ws ? ws->MouseLayer() : pw::Ref<layerdeck::qoLayer>();
    // The root layer carries kRootTagLong (1000), so a click on it ends here.
    if (!layer || layer->TagLong() != 0 || s_.editMode != qoView) return;
    const pw::Variant tag = layer->TagVariant();
    const pw::Ref<IWSObject> object = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : pw::Ref<IWSObject>();
    if (!object) return;
    // Host handlers and page loads run below and may drop the last outside reference to this
    // designer; this one keeps it alive until the method returns.
    const pw::Ref<UI> self(this);
    // In a preplay a tag text is reported to the host with its text, and the return means that a
    // link on the same object is not followed.
    if (s_.isPreplay && object->GetType() == qoIWSText)
        if (const pw::Ref<Text> text = pw::refCast<Text>(object->Object()); text && text->IsTag()) {
            raiseEvent("LaunchATag", {pw::Variant(pw::Ref<pw::Object>(object)), pw::Variant(text->GetText())});
            return;
        }
    const pw::Ref<SuperLink> link = object->SuperLink();
    // An object without a link counts as qoSLANone and falls through to the default case.
    const int32_t action = link ? link->Action() : qoSLANone;
    switch (action) {
        case qoSLAClose:
        case qoSLANewPage:
        case qoSLAPreplay:
            raiseEvent("LaunchALink",
                       {pw::Variant(Shift), pw::Variant(pw::Ref<pw::Object>(object)), pw::Variant(action), QString()});
            break;
        case qoSLAPrev: {
            const pw::Ref<keelbase::ArrayList> back = s_.lastPageUrls;
            if (!back || back->Count() == 0) return;
            // The entry goes first, whether or not its page can still be had.
            const QString entry = back->Item(back->Count() - 1).toString();
            back->RemoveRange(back->Count() - 1, 1);
            // "C:\a.pg|{G}|0|120" reloads C:\a.pg, selects the object {G} and scrolls to 0, 120.
            const QStringList fields = entry.split(u'|');
            if (fields.size() < kBackEntryFields) return;
            // Going back must record nothing, or the next back click would return to the page just
            // left. The password is not asked, since the entry was written while its page was on
            // show.
            ExecuteSuperLink(fields[0], false, fields[1], backEntryPosition(fields[2]), backEntryPosition(fields[3]),
                             true);
            break;
        }
        case qoSLALaunchAFile: {
            const pw::Ref<Url> target = link->Url();
            // Page links come this way too; ExecuteSuperLink tells them apart by their ending. The
            // clicked object's GUID goes into the back entry, so that coming back can select it
            // again, and -1, -1 asks for no scrolling.
            ExecuteSuperLink(target ? target->value() : QString(), true, object->GUID(), -1, -1, false);
            break;
        }
        default: break;
    }
}

// The ending alone decides: "a.pg" and "A.PG" are pages, anything else is a file or folder. The
// arguments after sUrl matter to page links and are ignored for the rest.
void UI::ExecuteSuperLink(const QString& sUrl, bool bLogBack, const QString& sWsObjGUID, int32_t lLeftPos,
                          int32_t lTopPos, bool bNoPassword)
{
    if (sUrl.isEmpty() || !s_.page) return;
    const pw::Ref<UI> self(this);
    if (sUrl.endsWith(QLatin1String(".pg"), Qt::CaseInsensitive))
        followPageLink(sUrl, bLogBack, sWsObjGUID, lLeftPos, lTopPos, bNoPassword);
    else
        launchFileLink(sUrl);
}

// Reads the target the way the current page was obtained: from disk, from the package storage or
// from the remote source. The caller must have checked s_.page. A null result means there is
// nothing to show, and followPageLink then leaves the current page alone.
pw::Ref<sheetcraft::Page> UI::readLinkedPage(const QString& sUrl)
{
    const pw::Ref<DataProvider> provider = s_.page->DataProvider();
    const int32_t mode = provider ? provider->Mode() : qoDataPvFile;
    if (mode == qoDataPvFile) {
        // Only a local absolute path names a file; what it names is read
        // only through the page reader.
        if (!namesLocalFile(sUrl) || !QFileInfo(sUrl).isFile()) return {};
        return modCreator::ReadPageFile(sUrl, false, provider ? pw::Variant(provider) : pw::Variant::missing());
    }
    if (mode == qoDataPvStorage) {
        // The provider cannot be null here, because a missing one was given file mode above.
        const pw::Ref<IDataStorage> store = provider->Storage();
        if (!store) return {};
        const pw::Variant item = store->GetItemBytes(pw::Variant(sUrl));
        const QByteArray bytes = item.isByteArray() ? item.toBytes() : QByteArray();
        if (bytes.isEmpty()) return {};
        const pw::Ref<sheetcraft::Page> page = modCreator::readPageBytes(bytes, pw::Variant(provider)).page;
        if (!page) return {};
        // The page needs its provider and URL once it is current: its own links are resolved
        // through that provider, and its URL is what a back entry records.
        page->SetDataProvider(provider);
        page->LetUrl(sUrl);
        return page;
    }
    if (mode == qoDataPvQoUrl) {
        // A name from page content: checked before anything is sent.
        if (!isRemoteNameAccepted(sUrl)) return {};
        pw::Ref<sheetcraft::Page> page;
        // False means that a Destroy arrived during the fetch, so the page is dropped even if it
        // was read.
        if (!waitForRemote([&] { page = modCreator::readRemotePage(provider, sUrl).page; })) return {};
        if (page) page->LetUrl(sUrl);
        return page;
    }
    return {};
}

// Runs fetch with the host window disabled and holds back the designer's destruction meanwhile.
// After a false result the caller must stop using the work space and let finishHeldDestroy do its
// work.
bool UI::waitForRemote(const std::function<void()>& fetch)
{
    const pw::Ref<UI> self(this);
    const pw::Ref<IUIHost> host = Host();
    const auto hWnd = static_cast<pw::window::Handle>(host ? host->hwnd() : 0);
    // The destructor undoes the wait even when fetch throws.
    struct Waiting {
        UI& ui;
        pw::window::Handle hWnd;
        bool wasDisabled;
        ~Waiting()
        {
            --ui.remoteWaits_;
            // Waits can nest: an inner one finds the window already disabled and leaves it so, and
            // the outermost one enables it again.
            if (!wasDisabled) pw::window::EnableWindow(hWnd, true);
        }
    } waiting{*this, hWnd, pw::window::EnableWindow(hWnd, false)};
    ++remoteWaits_;
    fetch();
    // This is read before the destructor above lowers the count, so the held Destroy cannot be
    // carried out here; that is left to the caller.
    return !destroyHeld_;
}

// Does nothing while a wait is still on the stack, since the code below it still uses the
// designer. The flag is cleared first so that one request leads to one Destroy.
void UI::finishHeldDestroy()
{
    if (remoteWaits_ > 0 || !destroyHeld_) return;
    destroyHeld_ = false;
    Destroy();
}

bool UI::passwordAnswered(sheetcraft::Page& target)
{
    if (target.PassWord().isEmpty() || target.IsUnlocked()) return true;
    const pw::Ref<IUIHost> host = Host();
    const int32_t owner = host ? host->hwnd() : -1;
    const std::optional<QString> answer = dialogs::service().inputBox(kPasswordPrompt, kPasswordTitle, {}, true, owner);
    // A cancelled box counts as an empty answer, which cannot match because the password is known
    // to be non-empty here.
    if (answer.value_or(QString()).compare(target.PassWord(), Qt::CaseInsensitive) != 0) {
        dialogs::service().messageBox(kPasswordRefused, kPasswordRefusedTitle, dialogs::Buttons::Ok,
                                      dialogs::Icon::Critical, owner);
        return false;
    }
    // The page keeps its password (a save must not drop it); the mark
    // stands in for it from now on.
    target.MarkUnlocked();
    return true;
}

void UI::followPageLink(const QString& sUrl, bool bLogBack, const QString& sWsObjGUID, int32_t lLeftPos,
                        int32_t lTopPos, bool bNoPassword)
{
    const pw::Ref<sheetcraft::Page> target = readLinkedPage(sUrl);
    // Checked before the null test, because a fetch cut short by a Destroy also returns no page
    // and the held Destroy would otherwise stay pending.
    if (destroyHeld_) {
        finishHeldDestroy();
        return;
    }
    if (!target) return;
    // The entry has to be made before the load, which replaces s_.page and moves the work area
    // back to 0, 0.
    if (bLogBack) {
        const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace ? s_.workSpace->WorkArea()
                                                                 : pw::Ref<layerdeck::qoWorkArea>();
        const QStringList fields = {s_.page->Url(), sWsObjGUID, QString::number(area ? area->LeftPos() : 0),
                                    QString::number(area ? area->TopPos() : 0)};
        LastPageUrls()->Add(pw::Variant(fields.join(u'|')));
    }
    if (!bNoPassword && !passwordAnswered(*target)) return;
    LoadPageIntoWorkSpace(target, qoView, s_.isPreplay, sWsObjGUID, lLeftPos, lTopPos);
}

// Gives the path to launch: the link itself when it names a local file, otherwise a copy of the
// storage item in the temp folder. An empty result means there is nothing to launch.
QString UI::linkedFileName(const QString& sUrl)
{
    const pw::Ref<DataProvider> provider = s_.page->DataProvider();
    const int32_t mode = provider ? provider->Mode() : qoDataPvFile;
    if (mode == qoDataPvFile || isAbsoluteLinkPath(sUrl)) return namesLocalFile(sUrl) ? sUrl : QString();
    const pw::Ref<IDataStorage> store = provider->Storage();
    if (!store) return {};
    const QString folder = modMain::GetTempFolder();
    if (folder.isEmpty()) return {};
    QString name;
    // Item "17" of an image type becomes the temp folder, a new GUID and ".jpg". The image flag is
    // tested first, so it wins when both are set.
    if (isWholeNumber(sUrl)) {
        const int32_t type = store->GetItemType(pw::Variant(sUrl));
        if (type & qoStITypeImage)
            name = folder + keelbase::modSysFuncs::NewGuidString() + QStringLiteral(".jpg");
        else if (type & qoStITypePng)
            name = folder + keelbase::modSysFuncs::NewGuidString() + QStringLiteral(".png");
    } else if (sUrl.startsWith(u'{')) {
        const QString safe = itemFileNameOf(sUrl);
        if (!safe.isEmpty()) name = folder + safe;
    }
    // Reached with no name when the item has neither picture type, the key has another form, or
    // itemFileNameOf gave nothing.
    if (name.isEmpty()) return {};
    // Written fresh every time (through a file renamed over the name), so
    // whatever lay there before is replaced, never opened.
    if (!store->SaveItemToFile(pw::Variant(sUrl), name)) return {};
    return name;
}

void UI::launchFileLink(const QString& sUrl)
{
    const pw::Ref<IUIHost> host = Host();
    const int32_t owner = host ? host->hwnd() : -1;
    const pw::Ref<DataProvider> provider = s_.page->DataProvider();
    // In remote mode the user gets a message instead of a launch, and the focus then goes back to
    // the host window.
    if (provider && provider->Mode() == qoDataPvQoUrl) {
        dialogs::service().messageBox(kNoFilesWhenRemote, modMain::ApplicationTitle(), dialogs::Buttons::Ok,
                                      dialogs::Icon::None, owner);
        if (const auto window = pw::window::HostWindow::find(static_cast<pw::window::Handle>(owner)))
            window->setFocus();
        return;
    }
    const QString name = linkedFileName(sUrl);
    if (name.isEmpty()) return;
    // The launcher answers with the text to show the user; an empty one means there is nothing to
    // report.
    const QString failure = pw::window::launcher::launchLinkedFile(name, owner);
    if (!failure.isEmpty())
        dialogs::service().messageBox(failure, modMain::ApplicationTitle(), dialogs::Buttons::Ok, dialogs::Icon::None,
                                      owner);
}

}  // namespace sheetcraft
