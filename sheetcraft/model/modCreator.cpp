/*
 * Reads and writes page files and makes new page objects with their starting size and source. A
 * read opens the package, deserializes its "Page" item under an allow list and accepts the result
 * only if it is a page of bounded shape; failures come back as a problem code that problemText
 * puts into words. A write builds the whole package under a temporary name and then renames it
 * over the target. The New functions return an object even when the file they were given cannot be
 * used, leaving its size or source unset or zero.
 */
#include "sheetcraft/model/modCreator.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageFormat.h"
#include "keelbase/storage/modSysFuncs.h"
#include "platform/Assert.h"
#include "platform/Cp936.h"
#include "platform/Error.h"
#include "platform/Picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheetcraft::modCreator {

namespace {

using pw::Variant;

// Stamped on the page at each write and stored again as the package's "Version" item.
constexpr const char16_t* kPageVersion = u"1.0.0.1";
// Text and picture files read whole are bounded; larger ones read as missing.
constexpr qint64 kMaxReadSize = qint64(256) << 20;

// stat follows symbolic links, so a link to a regular file passes, while a folder, a pipe, a
// dangling link or an empty path does not.
bool isRegularFile(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

pw::Ref<keelbase::StorageItem> itemOf(keelbase::Storage& storage, const char16_t* key)
{
    Variant index{QString::fromUtf16(key)};
    return storage.Items()->Item(index);
}

// An object of another class is not an error: it falls through to the process-wide provider, as no
// object does.
pw::Ref<DataProvider> chosenProvider(const Variant& given)
{
    if (given.isObject())
        if (pw::Ref<DataProvider> provider = pw::refCast<DataProvider>(given.toObject())) return provider;
    return uiStatic()->DataProvider();
}

// Low byte first whatever the machine's own order, with no byte-order mark and no terminator: "A"
// becomes the bytes 41 00 in hex.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

QString decoded(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

// A byte-order mark decides; else valid UTF-8; else code page 936.
QString textOfFile(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    // The mark is cut off before decoding, three bytes for UTF-8 and two for UTF-16, so it does
    // not become part of the text.
    if (view.startsWith("\xEF\xBB\xBF")) return decoded(QStringDecoder::Utf8, view.sliced(3));
    if (view.startsWith("\xFF\xFE")) return decoded(QStringDecoder::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF")) return decoded(QStringDecoder::Utf16BE, view.sliced(2));
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call, so such bytes go to code page 936 too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(view);
    return utf8.hasError() ? pw::cp936::decode(bytes) : text;
}

[[noreturn]] void writeFailed(const QString& why)
{
    pw::raise(pw::err::kPathFileAccess, QStringLiteral("Sheetcraft.SavePageFile"), why);
}

// A name in folder that nothing holds now, for the new package.
QString unusedNameBeside(const QFileInfo& target)
{
    // The name lies in the target's own folder so that the later rename stays within one file
    // system. For "a.dat" it looks like ".a.dat.00000000000000ff.tmp", the random number being
    // padded to 16 hex digits. isSymLink is asked as well because exists reports a dangling link
    // as absent.
    for (;;) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
        const QString path = QDir(target.absolutePath()).filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    }
}

// A rename is an entry in the folder, so the folder itself is synced to make it last through a
// crash. This is a best effort: failure to open or sync is not reported, since the new file is
// already in place.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Objects may be shared (the shallow copies share their children, and the
// writer stores a shared object once), but none may hold itself: counted
// references never free a cycle and no walk of it ends. A shared object
// also stands, and is shown by a layer of its own, in every place it is
// held, so places rather than objects are measured: no deeper than the
// model nests and no more than kMaxPagePlaces, which sharing could
// otherwise multiply far beyond the bytes read. A page that fails is
// refused and its lists emptied, which breaks any cycle.
constexpr int64_t kMaxPagePlaces = int64_t(1) << 18;

struct PageShapeWalk {
    // A group that holds the same picture twice has 2 levels and 3 places, the group itself
    // counting as one.
    struct Measure {
        int levels;
        int64_t places;
    };
    // The objects on the path from the top to the one being measured; meeting one of them again
    // means a cycle.
    QSet<const void*> open;
    // Finished objects, so that a shared one is walked once yet its places are added wherever it
    // stands.
    QHash<const void*, Measure> done;
    bool refused = false;

    // The levels and places of an object and all it holds, from its level
    // under the page (1 at the top); the walk ends at the first fault.
    Measure measure(IWSObject& o, int level)
    {
        if (const auto known = done.constFind(&o); known != done.constEnd()) {
            // The stored height is tested again at the new level: an object of 3 levels fits at
            // level 78, since 77 + 3 = 80, but not at level 79.
            if (level - 1 + known->levels > kMaxNesting) refused = true;
            return *known;
        }
        // This also bounds the recursion. The empty measure returned is of no use to the callers,
        // which go by refused.
        if (level > kMaxNesting || open.contains(&o)) {
            refused = true;
            return {};
        }
        open.insert(&o);
        Measure m{1, 1};
        if (const pw::Ref<WsObjects> children = o.existingChildren())
            for (int32_t i = 0; i < children->Count() && !refused; ++i)
                if (const pw::Ref<IWSObject> child = children->Item(i)) {
                    const Measure below = measure(*child, level + 1);
                    m.levels = std::max(m.levels, 1 + below.levels);
                    // Stopping one above the limit is enough to show the excess and keeps the sum
                    // small. Groups that each hold the next one twice double the places at every
                    // level, which 80 levels would carry past 64 bits.
                    m.places = std::min(m.places + below.places, kMaxPagePlaces + 1);
                }
        // Taken off the path again, so that a sibling holding the same object is seen as sharing
        // and not as a cycle.
        open.remove(&o);
        done.insert(&o, m);
        return m;
    }
};

// Works from a list of pending lists instead of by recursion, because the objects may form a cycle
// or nest too deep.
void emptyEveryList(Page& page)
{
    QSet<const void*> seen;
    std::vector<pw::Ref<WsObjects>> lists{page.Children()};
    while (!lists.empty()) {
        // This counted reference keeps the list alive once it leaves the vector and while its
        // items are released.
        const pw::Ref<WsObjects> list = lists.back();
        lists.pop_back();
        if (seen.contains(list.get())) continue;
        seen.insert(list.get());
        // The children's lists must be collected before Clear, which may release the objects that
        // lead to them.
        for (int32_t i = 0; i < list->Count(); ++i)
            if (const pw::Ref<IWSObject> o = list->Item(i))
                if (const pw::Ref<WsObjects> children = o->existingChildren()) lists.push_back(children);
        list->Clear();
    }
}

// Free of cycles, and within the nesting and the places a page may have.
bool hasAShowableShape(Page& page)
{
    // One walk serves all the roots, so an object shared between two of them is measured once and
    // its places are still added for both.
    PageShapeWalk walk;
    int64_t places = 0;
    std::vector<pw::Ref<IWSObject>> roots;
    // The background counts as an object at level 1, like the page's direct children.
    if (const pw::Ref<IWSObject> background = page.Image()) roots.push_back(background);
    for (int32_t i = 0; i < page.Children()->Count(); ++i) roots.push_back(page.Children()->Item(i));
    for (const pw::Ref<IWSObject>& o : roots) {
        if (o) places += walk.measure(*o, 1).places;
        if (walk.refused || places > kMaxPagePlaces) return false;
    }
    return true;
}

}  // namespace

namespace {

// What a page read from bytes must be, file or package alike: a page, free
// of cycles; it then takes the provider, and a template's GUID a new one.
bool acceptReadRoot(const pw::Ref<pw::Object>& root, const pw::Ref<DataProvider>& provider, PageFileRead& read)
{
    if (!root) {
        read.problem = PageFileProblem::NotAPropertyBag;
        return false;
    }
    const pw::Ref<Page> page = pw::refCast<Page>(root);
    if (!page) {
        read.problem = PageFileProblem::NotAPage;
        return false;
    }
    // The shape is checked before the page is given a provider or handed out, and a page that
    // fails is reported in the same way as damaged content.
    if (!hasAShowableShape(*page)) {
        emptyEveryList(*page);
        read.problem = PageFileProblem::NotAPropertyBag;
        return false;
    }
    page->SetDataProvider(provider);
    // Pages read from a template would otherwise all carry the template's GUID.
    if (page->GUID().compare(templatePageGuid(), Qt::CaseInsensitive) == 0)
        page->LetGUID(keelbase::modSysFuncs::NewGuidString());
    read.page = page;
    return true;
}

}  // namespace

// Reads a serialized page held in memory, without a package around it. Errors raised by the
// library end as a problem code, and page is set only on success.
PageFileRead readPageBytes(const QByteArray& bytes, const Variant& oDataProvider)
{
    PageFileRead read;
    try {
        const pw::Ref<DataProvider> provider = chosenProvider(oDataProvider);
        DamageLog damage;
        keelbase::codec::ByteWindow window(bytes);
        const pw::Ref<pw::Object> root = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Deserialize2From(
            window, Variant(provider), &pageAllowList());
        // The damage entries are handed over only with a page that was accepted; a refused one is
        // described by its problem code alone.
        if (acceptReadRoot(root, provider, read)) read.damage = std::move(damage.entries);
    } catch (const pw::Error&) {
        read.page = nullptr;
        read.problem = PageFileProblem::NotAPropertyBag;
    }
    return read;
}

// The checks run from the outside in: regular file, package, "Page" item, data, root object. The
// first that fails sets problem and returns without a page. A thumbnail is looked for only after
// the page is accepted.
PageFileRead readPageFile(const QString& sFile, bool bWithSmallImage, const Variant& oDataProvider)
{
    PageFileRead read;
    // Opening a missing path would make a package there.
    if (!isRegularFile(sFile)) {
        read.problem = PageFileProblem::NotAFile;
        return read;
    }
    try {
        auto storage = pw::makeRef<keelbase::Storage>();
        read.openResult = storage->OpenIt2(sFile, Variant(QString()), Variant(int32_t(3)));
        if (read.openResult != keelbase::kOpenOk) {
            read.problem = PageFileProblem::PackageRefused;
            return read;
        }
        // Closes the package on all the ways out below, raised errors included. It is declared
        // after storage and so is destroyed while storage still exists.
        struct Closer {
            keelbase::Storage& storage;
            ~Closer() { storage.CloseIt(); }
        } closer{*storage};

        const pw::Ref<keelbase::StorageItem> item = itemOf(*storage, u"Page");
        if (!item) {
            read.problem = PageFileProblem::NoPageItem;
            return read;
        }
        const pw::Ref<DataProvider> provider = chosenProvider(oDataProvider);
        DamageLog damage;
        // The item is pulled a run at a time, so a page with a large text
        // never holds the item whole beside the text. Data that turns out
        // damaged (a chunk, the checksum) reads as none, as a whole read.
        pw::Ref<pw::Object> root;
        if (std::optional<keelbase::StorageItem::Reader> data = item->fReader(Variant::missing())) {
            keelbase::codec::ByteWindow window(data->size(), [&](QByteArray& buffer) { return data->next(buffer); });
            root = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Deserialize2From(
                window, Variant(provider), &pageAllowList());
            // Asked after the deserializer has pulled its data, so a page may already have been
            // built; dropping it makes acceptReadRoot report damaged content. An item that gives
            // no reader leaves root empty and ends the same way.
            if (!data->sound()) root = nullptr;
        }
        if (!acceptReadRoot(root, provider, read)) return read;
        read.damage = std::move(damage.entries);
        const pw::Ref<Page> page = read.page;
        read.page = nullptr;
        if (bWithSmallImage) {
            if (const pw::Ref<keelbase::StorageItem> img = itemOf(*storage, u"Img")) {
                const Variant bytes = img->Bytes();
                // An "Img" item that holds no bytes gives an empty thumbnail, while a package
                // without the item leaves it unset. Bytes that do not load as a picture are still
                // returned, and the page simply gets no small image.
                read.thumbnail = bytes.isByteArray() ? bytes.toBytes() : QByteArray();
                if (!read.thumbnail->isEmpty())
                    if (pw::Ref<pw::Picture> picture = pw::Picture::load(*read.thumbnail)) page->SetSmallImage(picture);
            }
        }
        page->LetUrl(sFile);
        read.page = page;
    } catch (const pw::Error&) {
        // A field the page refuses (a GUID with "|", say) is damaged content too.
        read.page = nullptr;
        read.problem = PageFileProblem::NotAPropertyBag;
    }
    return read;
}

// Gives null for any failure; a caller that needs the reason uses readPageFile.
pw::Ref<Page> ReadPageFile(const QString& sFile, bool bWithSmallImage, const Variant& oDataProvider)
{
    return readPageFile(sFile, bWithSmallImage, oDataProvider).page;
}

// Turns both returned failures into a raised path error, so returning normally means the file was
// written.
void writePageFile(const QString& sFile, const pw::Ref<Page>& page, const std::optional<QByteArray>& thumbnail)
{
    switch (tryWritePageFile(sFile, page, thumbnail)) {
        case PageFileWriteFailure::None: return;
        case PageFileWriteFailure::CannotCreate: writeFailed(QStringLiteral("cannot create a file in the target's folder"));
        case PageFileWriteFailure::CannotReplace: writeFailed(QStringLiteral("cannot replace the target file"));
    }
}

namespace {
// Held per thread, so a probe set on one thread does not run in writes made on another.
thread_local std::function<void()> pageWriteProbe;
}  // namespace

void setPageWriteProbe(std::function<void()> probe) { pageWriteProbe = std::move(probe); }

QString templatePageGuid() { return QStringLiteral("{37D2A9C6-CA37-4C26-8C3C-90B064C7ED56}"); }

// The package is completed under a temporary name and then renamed, so a failure before the rename
// leaves the target untouched. Being unable to create the package or to replace the target is
// returned; other failures are raised, with the temporary file removed first.
PageFileWriteFailure tryWritePageFile(const QString& sFile, const pw::Ref<Page>& page,
                                      const std::optional<QByteArray>& thumbnail, PageFileWriteMode mode)
{
    PW_ASSERT(page, "a page to write");
    // This changes the page in memory, and the change stays even if the write fails.
    page->LetVersion(QString::fromUtf16(kPageVersion));
    // The contents are made as the package takes them, a chunk batch at a
    // time: a page with a large text is never held whole as bytes.
    const pw::Ref<keelbase::QoStream> contents =
        keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2Streamed(pw::Ref<pw::Object>(page));

    const QFileInfo target(sFile);
    const QString temporary = unusedNameBeside(target);
    auto storage = pw::makeRef<keelbase::Storage>();
    const Variant none = Variant(QString());
    // A refused item raises inside the try block, so the cleanup below also covers it.
    const auto add = [&](const pw::Ref<keelbase::StorageItem>& added) {
        if (!added) writeFailed(QStringLiteral("an item cannot be added to the page file"));
    };
    try {
        if (storage->OpenIt(temporary, none) != keelbase::kOpenOk) {
            storage->CloseIt();
            QFile::remove(temporary);
            return PageFileWriteFailure::CannotCreate;
        }
        add(storage->AddText(QStringLiteral("Version"), page->Version(), Variant(int32_t(0)), none, none,
                             Variant(int32_t(keelbase::qoStorageFlagCompressed)), none));
        add(storage->AddByteArray(QStringLiteral("GUID"), Variant::fromBytes(utf16le(page->GUID())),
                                  Variant(int32_t(0)), none, none, Variant(int32_t(keelbase::qoStorageFlagCompressed)),
                                  none));
        // Without a thumbnail no "Img" item is written, and a later read then leaves its thumbnail
        // unset.
        if (thumbnail)
            add(storage->AddByteArray(QStringLiteral("Img"), Variant::fromBytes(*thumbnail), Variant(int32_t(0)), none,
                                      none, Variant(int32_t(keelbase::qoStorageFlagRaw)), none));
        add(storage->AddStream(QStringLiteral("Page"), contents, Variant(int32_t(0)), none, none,
                               Variant(int32_t(keelbase::qoStorageFlagCompressed)), none));
        // Runs with all the items added and nothing renamed yet; a library error raised by the
        // probe takes the same cleanup path as a failed write.
        if (pageWriteProbe) pageWriteProbe();
        // The package must be flushed and closed before the rename, so that an unfinished file
        // never takes the target's name.
        storage->Flush();
        storage->CloseIt();
        // NewOnly fails if the target already exists, while the plain rename replaces an existing
        // file in one step.
        const bool renamed =
            mode == PageFileWriteMode::NewOnly
                ? keelbase::paths::renameNoReplace(temporary, sFile) == 0
                : ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(sFile).constData()) == 0;
        if (!renamed) {
            QFile::remove(temporary);
            return PageFileWriteFailure::CannotReplace;
        }
    } catch (const pw::Error& e) {
        storage->CloseIt();
        QFile::remove(temporary);
        // An error that already carries the path number, such as one from add, goes on unchanged;
        // any other is raised again under that number with its description kept.
        if (e.number() == pw::err::kPathFileAccess) throw;
        writeFailed(e.description());
    }
    // Comes after the rename, since it is the renamed entry that has to reach the disk.
    syncFolder(target.absolutePath());
    return PageFileWriteFailure::None;
}

pw::Ref<Page> NewPage(const QString& sGUID, const QString& sCaption, int32_t lWidth, int32_t lHeight,
                      int32_t lBackColor)
{
    auto page = pw::makeRef<Page>();
    page->Init(sGUID, sCaption, lWidth, lHeight, lBackColor);
    return page;
}

pw::Ref<Url> NewUrl(int32_t lSourceType, const QString& sValue)
{
    auto url = pw::makeRef<Url>();
    url->Init(lSourceType, sValue);
    return url;
}

pw::Ref<SuperLink> NewSuperLink(int32_t lAction, const QString& sUrl)
{
    auto link = pw::makeRef<SuperLink>();
    // The address is stored as a file location whatever the action is.
    link->Init(lAction, NewUrl(qoSrcFile, sUrl));
    return link;
}

pw::Ref<Text> NewTextFromString(const QString& sText, bool bIsRich, int32_t lWidth, int32_t lHeight)
{
    auto text = pw::makeRef<Text>();
    text->LetText(sText);
    text->LetIsRichText(bIsRich);
    // The text is held in the object itself, so its location names no source.
    text->Url()->LetSourceType(qoSrcUnknown);
    text->SetRect(0, 0, lWidth, lHeight);
    return text;
}

// An .rtf file is kept by reference, the text being its path and the source type saying so. Other
// files are read now and their content becomes the text, so later changes to the file do not show.
// A file that is missing, unreadable or over 256 MiB gives a text object with no size set.
pw::Ref<Text> NewTextFromFile(const QString& sFile, int32_t lWidth, int32_t lHeight)
{
    auto text = pw::makeRef<Text>();
    if (!isRegularFile(sFile)) return text;
    if (sFile.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
        text->LetText(sFile);
        text->LetIsRichText(true);
        text->Url()->LetSourceType(qoSrcFile);
    } else {
        const std::optional<QByteArray> bytes = keelbase::paths::readRegularFile(sFile, kMaxReadSize);
        if (!bytes) return text;
        text->LetText(textOfFile(*bytes));
        text->Url()->LetSourceType(qoSrcUnknown);
    }
    text->SetRect(0, 0, lWidth, lHeight);
    return text;
}

pw::Ref<PPT> NewPPT(int32_t lWidth, int32_t lHeight)
{
    auto show = pw::makeRef<PPT>();
    show->SetRect(0, 0, lWidth, lHeight);
    return show;
}

pw::Ref<PPT> NewPPTFromFile(const QString& sFile, int32_t lWidth, int32_t lHeight)
{
    // The file is not checked here, so a path that does not exist is stored as well.
    auto show = NewPPT(lWidth, lHeight);
    show->Url()->SetValue(qoSrcFile, sFile);
    return show;
}

pw::Ref<WsPlayer> NewWsPlayer(int32_t lWidth, int32_t lHeight)
{
    auto player = pw::makeRef<WsPlayer>();
    player->SetRect(0, 0, lWidth, lHeight);
    return player;
}

pw::Ref<WsPlayer> NewGifPlayer(const QString& sFile)
{
    auto player = pw::makeRef<WsPlayer>();
    // The player's type is set before the file is looked at, so a picture that fails to load still
    // gives a GIF player, without source or size.
    player->Init(qoIWSPGif, QString());
    if (sFile.isEmpty()) return player;
    const pw::Ref<pw::Picture> first = pw::Picture::loadFile(sFile);
    if (!first || first->size().isEmpty()) return player;
    player->SetRect(0, 0, first->size().width(), first->size().height());
    player->Url()->SetValue(qoSrcFile, sFile);
    return player;
}

pw::Ref<Picture> NewPictureFromImage(const pw::Ref<pw::Picture>& oPicture)
{
    auto picture = pw::makeRef<Picture>();
    if (!oPicture) return picture;
    picture->SetImage(oPicture);
    // A picture with an empty size leaves the rectangle as the new object had it.
    if (const QSize size = oPicture->size(); !size.isEmpty()) picture->SetRect(0, 0, size.width(), size.height());
    picture->Url()->LetSourceType(qoSrcClipboard);
    return picture;
}

// Goes by the last four characters alone: "a.PNG" passes and "a.apng" does not.
bool loadsThroughGdiPlus(const QString& sFile) { return sFile.right(4).compare(u".png", Qt::CaseInsensitive) == 0; }

pw::Ref<Picture> NewPictureFromFile(const QString& sFile)
{
    auto picture = pw::makeRef<Picture>();
    if (!isRegularFile(sFile)) return picture;
    QSize size;
    if (loadsThroughGdiPlus(sFile)) {
        // The image reader, which tells the format by content as GDI+ does.
        QImageReader reader(sFile);
        // size can usually be answered from the header; only a format that does not report it
        // there is decoded in full.
        size = reader.size();
        if (!size.isValid()) size = reader.read().size();
    } else if (const std::optional<QByteArray> bytes = keelbase::paths::readRegularFile(sFile, kMaxReadSize)) {
        // The standard picture loader, as the clipboard and page files use it.
        if (const pw::Ref<pw::Picture> loaded = pw::Picture::load(*bytes)) size = loaded->size();
    }
    picture->Url()->SetValue(qoSrcFile, sFile);
    // An unread size is -1 by -1, which becomes 0 by 0. Such a picture still keeps its path,
    // unlike one whose file is missing, which returns above with nothing set.
    picture->SetRect(0, 0, std::max(size.width(), 0), std::max(size.height(), 0));
    return picture;
}

pw::Ref<HotArea> NewHotArea(int32_t lWidth, int32_t lHeight)
{
    auto area = pw::makeRef<HotArea>();
    area->SetRect(0, 0, lWidth, lHeight);
    return area;
}

pw::Ref<Button> NewButton(int32_t lWidth, int32_t lHeight)
{
    auto button = pw::makeRef<Button>();
    button->SetRect(0, 0, lWidth, lHeight);
    return button;
}

pw::Ref<WsControl> NewWsControl(int32_t lWidth, int32_t lHeight)
{
    auto control = pw::makeRef<WsControl>();
    control->SetRect(0, 0, lWidth, lHeight);
    return control;
}

pw::Ref<WsControl> NewWsControlAround(const pw::Ref<IMockControl>& mock, int32_t lWidth, int32_t lHeight)
{
    auto control = pw::makeRef<WsControl>();
    control->SetMock(mock);
    // A -1 in either dimension means that no size is given: 100 by -1 leaves the rectangle as it
    // was, just as -1 by -1 does.
    if (lWidth != -1 && lHeight != -1) control->SetRect(0, 0, lWidth, lHeight);
    return control;
}

// The match is exact, letter case included. An unknown name still gives a control, made around an
// empty mock.
pw::Ref<WsControl> NewWsControlFromProgID(const QString& sProgID, int32_t lWidth, int32_t lHeight)
{
    struct ByProgId {
        const char* progId;
        pw::Ref<IMockControl> (*make)();
    };
    static const ByProgId kSnapshots[] = {
        {"VB.PictureBox", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVBPictureBox>()); }},
        {"VB.TextBox", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVBTextBox>()); }},
        {"VB.ComboBox", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVBComboBox>()); }},
        {"VB.CommandButton", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVbCommandButton>()); }},
        {"VB.CheckBox", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVBCheckBox>()); }},
        {"VB.OptionButton", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVBOptionButton>()); }},
        {"VB.ListBox", [] { return pw::Ref<IMockControl>(pw::makeRef<MockVBListBox>()); }},
    };
    pw::Ref<IMockControl> mock;
    for (const ByProgId& entry : kSnapshots)
        if (sProgID == QLatin1String(entry.progId)) {
            mock = entry.make();
            // The combo box ignores the height asked for: 100 by 60 becomes 100 by 20, and so does
            // 100 by -1, which now passes the test for a given size.
            if (sProgID == QLatin1String("VB.ComboBox")) lHeight = 20;
            break;
        }
    return NewWsControlAround(mock, lWidth, lHeight);
}

namespace {

// One reason in both wordings.
struct Reason {
    const char16_t* program;
    const char* tool;
    // The tool text is decoded as Latin-1, so it has to stay within that set, while the program
    // text may hold any UTF-16.
    QString in(Wording wording) const
    {
        return wording == Wording::Tool ? QString::fromLatin1(tool) : QString::fromUtf16(program);
    }
};

constexpr Reason kUnreadable{u"无法读取", "it cannot be read"};

}  // namespace

QString openResultText(int32_t openResult, Wording wording)
{
    switch (openResult) {
        case keelbase::kOpenAlreadyOpenOrOlder:
            return Reason{u"文件格式的版本早于 06 版", "its format version is older than version 06"}.in(wording);
        case keelbase::kOpenNewerVersion:
            return Reason{u"文件格式的版本新于 06 版", "its format version is newer than version 06"}.in(wording);
        case keelbase::kOpenNotPackage:
            return Reason{u"文件格式不对，它不是超文本文档", "it is not a package file"}.in(wording);
        case keelbase::kOpenDirectoryCut:
            return Reason{u"文件的目录不完整，文件已损坏", "its directory ends before its record is complete"}.in(wording);
        case keelbase::kOpenRefused:
            return Reason{u"文件打不开，或密码不对", "the file cannot be opened, or the password differs"}.in(wording);
        // Also catches the success code, so the function is meaningful only for an open that
        // failed.
        default: return kUnreadable.in(wording);
    }
}

// Only a refused package needs more than the problem code: its text comes from the open result
// stored beside it.
QString problemText(const PageFileRead& read, Wording wording)
{
    switch (read.problem) {
        case PageFileProblem::NotAFile: return Reason{u"文件不存在，或不是普通文件", "it is not a regular file"}.in(wording);
        case PageFileProblem::PackageRefused: return openResultText(read.openResult, wording);
        case PageFileProblem::NoPageItem:
            return Reason{u"文件中没有页面", "the package has no item \"Page\""}.in(wording);
        case PageFileProblem::NotAPropertyBag:
            return Reason{u"文件中的页面为空、已损坏，或含有页面不能容纳的对象",
                          "its item \"Page\" is empty, damaged or names a class pages cannot hold"}
                .in(wording);
        case PageFileProblem::NotAPage:
            return Reason{u"文件中存的不是页面", "its item \"Page\" holds no page"}.in(wording);
        // With no default case the compiler can warn when a new problem has no text; None falls
        // out to the general reason below.
        case PageFileProblem::None: break;
    }
    return kUnreadable.in(wording);
}

}  // namespace sheetcraft::modCreator
