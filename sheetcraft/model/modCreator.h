#pragma once
// The constructors behind Global and the designer's insert commands, and
// the page-file reader and writer.
//
// A page file (".pg") is a package file (keelbase/storage/Storage.h) with
// these items; keys match without regard to case:
//
//   key        added as      package flags      content
//   "Version"  text          1 zlib chunks      "1.0.0.1", stored in code page 936
//   "GUID"     byte array    1 zlib chunks      the page GUID text (braces kept), UTF-16LE, no terminator
//   "Img"      byte array    0 raw chunks       the thumbnail, a JPEG (optional; may be empty)
//   "Page"     byte array    1 zlib chunks      the Page graph as StreamSerializer.Serialize2 writes it
//
// Every item has item data 0, no category, no memo and no secret key. The
// reader uses only "Page" and, when asked, "Img"; the bytes of "Page" go
// straight to the serializer (the package's own zlib chunks are the only
// compression). Only classes on pageAllowList() are created from it.

#include "platform/Variant.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/ReadDamage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pw {
class Picture;
}

namespace sheetcraft {

class Button;
class DataProvider;
class FetchTicket;
class RemoteFileGet;
class RemoteFileGetPool;
class HotArea;
class IMockControl;
class Page;
class Picture;
class PPT;
class WsPlayer;
class SuperLink;
class Text;
class Url;
class WsControl;

namespace modCreator {

// Why the reader gave no page.
enum class PageFileProblem {
    None,
    NotAFile,        // the path names no existing regular file; nothing was opened
    PackageRefused,  // the package did not open: see openResult (2, 3, 4, 6 or 7)
    NoPageItem,      // the package has no item "Page"
    // "Page" is empty, damaged or names a class outside the allow-list, or
    // its objects hold a cycle (an object inside itself) or, counting a
    // shared object in every place it stands, nest deeper than kMaxNesting
    // or fill more than 262,144 places
    NotAPropertyBag,
    NotAPage,  // "Page" holds another root than a Page
};

struct PageFileRead {
    pw::Ref<sheetcraft::Page> page;
    PageFileProblem problem = PageFileProblem::None;
    int32_t openResult = 0;
    // The raw bytes of "Img" when the package has that item and it was asked for.
    std::optional<QByteArray> thumbnail;
    // What the page read without: each record that was present but could not
    // be read, and so kept its default (missing records are no damage).
    std::vector<ReadDamage> damage;
};

// A page from the bytes of a stored page (a package's page item), held to
// the page file's allow-list, cycle check and damage rules; never raises a
// numbered error.
SHEETCRAFT_API PageFileRead readPageBytes(const QByteArray& bytes,
                                          const pw::Variant& oDataProvider = pw::Variant::missing());
// Whose words a reason is given in: the program's windows speak Chinese,
// the command-line tools English.
enum class Wording { Program, Tool };
// Why a package did not open: one line for an open result.
SHEETCRAFT_API QString openResultText(int32_t openResult, Wording wording = Wording::Program);
// Why the reader gave no page: one line.
SHEETCRAFT_API QString problemText(const PageFileRead& read, Wording wording = Wording::Program);
// The reader with its reason; never raises a numbered error.
SHEETCRAFT_API PageFileRead readPageFile(const QString& sFile, bool bWithSmallImage,
                                         const pw::Variant& oDataProvider = pw::Variant::missing());
// The page, or Nothing for any file that does not read as one. A provider
// that is not a DataProvider is replaced by the process-wide one; the page
// GUID of the blank template becomes a fresh GUID; Url is sFile as given.
SHEETCRAFT_API pw::Ref<sheetcraft::Page> ReadPageFile(const QString& sFile, bool bWithSmallImage,
                                                      const pw::Variant& oDataProvider = pw::Variant::missing());

// Writes page as a new page file at sFile: the items above ("Img" only when
// a thumbnail is given) in a uniquely named file in the target's folder,
// renamed over the target when complete. Sets the page's Version to
// "1.0.0.1" first. On failure it raises 75 and leaves sFile as it was.
SHEETCRAFT_API void writePageFile(const QString& sFile, const pw::Ref<sheetcraft::Page>& page,
                                  const std::optional<QByteArray>& thumbnail = std::nullopt);
// Which step of a write failed when it answers instead of raising: making
// the new file in the target's folder, or renaming it over the target.
enum class PageFileWriteFailure { None, CannotCreate, CannotReplace };
// writePageFile, answering those two failures (the target as it was,
// nothing left beside it); any other failure raises 75 as there.
// For tests: runs inside the package step of every write on this thread,
// after the items are added and before the flush; what it raises fails the
// write as a package failure would. An empty function removes it.
SHEETCRAFT_API void setPageWriteProbe(std::function<void()> probe);
// NewOnly never replaces anything at sFile: the closing rename then fails
// with CannotReplace.
enum class PageFileWriteMode { Replace, NewOnly };
SHEETCRAFT_API PageFileWriteFailure tryWritePageFile(const QString& sFile, const pw::Ref<sheetcraft::Page>& page,
                                                     const std::optional<QByteArray>& thumbnail = std::nullopt,
                                                     PageFileWriteMode mode = PageFileWriteMode::Replace);
// The page GUID of the blank template that new page files are made from;
// a file carrying it reads with a fresh GUID.
SHEETCRAFT_API QString templatePageGuid();

// ---- Remote pages --------------------------------------------------------
//
// A remote page is fetched into the cache folder (RemoteNames.h) by a fetch
// pool (RemoteFileGet.h) and read from there. The reader waits on its own
// fetch in the message-pumping wait (10 ms steps), so the user interface
// stays live and other code runs meanwhile; the wait ends at the fetch-wait
// limit, and the fetch is then cancelled.

// The longest wait for one fetch, in milliseconds (60 s).
SHEETCRAFT_API int fetchWaitLimitMs();
// For tests: shortens the limit; 0 or less restores it.
SHEETCRAFT_API void setFetchWaitLimitMs(int ms);

// How a waited fetch ended for its waiter.
struct FetchWait {
    bool delivered = false;  // finished with a path (not necessarily a file)
    QString path;
    int32_t number = 0;
    QString text;  // why there is no path
};
// Waits on the ticket of worker's fetch (10 ms steps, at most the limit);
// at the limit the fetch is cancelled. Afterwards the worker's Clear runs.
SHEETCRAFT_API FetchWait awaitFetch(const pw::Ref<RemoteFileGet>& worker, const std::shared_ptr<FetchTicket>& ticket);

struct RemotePageRead {
    pw::Ref<sheetcraft::Page> page;
    int32_t number = 0;  // the fetch's error number, when that is why
    QString reason;      // why there is no page, for the user
};
// The page of sFile on that server, through a new pool in a new provider
// in Url mode; its Url is sFile.
SHEETCRAFT_API RemotePageRead readRemotePage(const QString& sHost, int32_t lPort, const QString& sFile);
// The same through the provider's own pool: the page shares the provider.
// Nothing is fetched for an empty provider or one not in Url mode.
SHEETCRAFT_API RemotePageRead readRemotePage(const pw::Ref<DataProvider>& provider, const QString& sFile);
SHEETCRAFT_API pw::Ref<sheetcraft::Page> NewPageFromQoUrl(const QString& sHost, int32_t lPort, const QString& sFile);
SHEETCRAFT_API pw::Ref<sheetcraft::Page> NewPageFromDataProvider(const pw::Variant& oDataProvider,
                                                                 const QString& sFile);
// A new pool for that server over the cache folder; its workers run the
// file-store library's client (libraryFile, taken only from the program's
// own library folder).
SHEETCRAFT_API pw::Ref<RemoteFileGetPool> NewRemoteFileGetPool(const QString& libraryFile, const QString& cacheFolder,
                                                              const QString& host, int32_t port);

SHEETCRAFT_API pw::Ref<sheetcraft::Page> NewPage(const QString& sGUID, const QString& sCaption, int32_t lWidth,
                                                 int32_t lHeight, int32_t lBackColor);
SHEETCRAFT_API pw::Ref<sheetcraft::Url> NewUrl(int32_t lSourceType, const QString& sValue);
// A link whose Url is (File, sUrl).
SHEETCRAFT_API pw::Ref<sheetcraft::SuperLink> NewSuperLink(int32_t lAction, const QString& sUrl);
SHEETCRAFT_API pw::Ref<sheetcraft::Text> NewTextFromString(const QString& sText, bool bIsRich, int32_t lWidth,
                                                           int32_t lHeight);
// An ".rtf" name (any case) keeps the path as a rich text of source File;
// another file is read as text: UTF-8 or UTF-16 by its byte-order mark, else
// UTF-8 when it is valid UTF-8, else code page 936. A missing file gives
// the default text.
SHEETCRAFT_API pw::Ref<sheetcraft::Text> NewTextFromFile(const QString& sFile, int32_t lWidth, int32_t lHeight);
// Holds the picture, sized to it when it has an image; source Clipboard.
SHEETCRAFT_API pw::Ref<sheetcraft::Picture> NewPictureFromImage(const pw::Ref<pw::Picture>& oPicture);
// Url (File, sFile), sized to the image; the image itself is not kept.
SHEETCRAFT_API pw::Ref<sheetcraft::Picture> NewPictureFromFile(const QString& sFile);
// A slide show with the rectangle (0, 0, lWidth, lHeight).
SHEETCRAFT_API pw::Ref<sheetcraft::PPT> NewPPT(int32_t lWidth, int32_t lHeight);
// As NewPPT, its Url (File, sFile).
SHEETCRAFT_API pw::Ref<sheetcraft::PPT> NewPPTFromFile(const QString& sFile, int32_t lWidth, int32_t lHeight);
// A player with the rectangle (0, 0, lWidth, lHeight), its kind code 0
// until WsPlayer.Init.
SHEETCRAFT_API pw::Ref<sheetcraft::WsPlayer> NewWsPlayer(int32_t lWidth, int32_t lHeight);
// A GIF player; a file that loads gives its size and the Url (File, sFile),
// any other keeps the defaults and no Url.
SHEETCRAFT_API pw::Ref<sheetcraft::WsPlayer> NewGifPlayer(const QString& sFile);
SHEETCRAFT_API pw::Ref<sheetcraft::HotArea> NewHotArea(int32_t lWidth, int32_t lHeight);
SHEETCRAFT_API pw::Ref<sheetcraft::Button> NewButton(int32_t lWidth, int32_t lHeight);
// A hosted control of that rectangle with no snapshot.
SHEETCRAFT_API pw::Ref<sheetcraft::WsControl> NewWsControl(int32_t lWidth, int32_t lHeight);
// A hosted control given the snapshot (its default size), then at 0, 0
// with that size unless either is -1.
SHEETCRAFT_API pw::Ref<sheetcraft::WsControl> NewWsControlAround(const pw::Ref<sheetcraft::IMockControl>& mock,
                                                                 int32_t lWidth, int32_t lHeight);
// Around a new snapshot of that form-control ProgID (exact case), else none.
SHEETCRAFT_API pw::Ref<sheetcraft::WsControl> NewWsControlFromProgID(const QString& sProgID, int32_t lWidth,
                                                                     int32_t lHeight);

// Library-internal: whether NewPictureFromFile measures sFile as a GDI+
// image (a name ending in ".png", any case) or as a standard picture.
SHEETCRAFT_API bool loadsThroughGdiPlus(const QString& sFile);

}  // namespace modCreator
}  // namespace sheetcraft
