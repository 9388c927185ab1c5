// The process clipboard on Qt's offscreen system clipboard: what a copy puts
// there, what another program's content does to what is held, and pictures
// held on the clipboard across saves.

#include "DesignerEdit.h"
#include "../../platform/MetafileWriter.h"

#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include "platform/SystemClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace designertest;

namespace {

namespace clip = pw::clipboard;

QClipboard& offscreenClipboard() { return *QGuiApplication::clipboard(); }

// Content "from another program": put there directly.
void offerFromElsewhere(std::vector<std::pair<QString, QByteArray>> items)
{
    // The items go in as one content, which replaces the former one whole and signals a single
    // change. The system clipboard takes ownership of the object.
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : items) data->setData(type, bytes);
    offscreenClipboard().setMimeData(data);
}

QByteArray clipPngBytes(int w, int h)
{
    // Encodes a plain green picture in memory. Tests use different sizes to tell afterwards which
    // picture arrived.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray clipBytesNow(const QString& type)
{
    // An absent type and a type with no bytes both give an empty result. Tests that need to tell
    // them apart ask hasFormat instead.
    const QMimeData* data = offscreenClipboard().mimeData();
    return data && data->hasFormat(type) ? data->data(type) : QByteArray();
}

// Starts and ends each test with the process clipboard unhooked and empty, because that clipboard
// is reached through uiStatic() and would carry its state from one test to the next. Tests that
// want outside changes mirrored call hook() themselves; the others see only what a copy writes.
struct ClipboardFixture : DesignerEdit {
    pw::Ref<Clipboard> clipboard = uiStatic()->ClipBoard();
    QTemporaryDir dir;
    ClipboardFixture()
    {
        // Unhooked before the system clipboard is cleared, so that this clearing is not heard as
        // another program's change.
        clipboard->UnHookSysClipboard();
        clipboard->Clear();
        offscreenClipboard().clear();
    }
    ~ClipboardFixture() override
    {
        // Runs before the base fixture is torn down, so the host whose window was hooked is still
        // there.
        clipboard->UnHookSysClipboard();
        clipboard->Clear();
    }
    void hook() { clipboard->HookSysClipboard(host->hwnd()); }
    // Copies the named objects of a page holding the given objects.
    void copyOf(std::vector<pw::Ref<IWSObject>> objects)
    {
        // Every call builds and loads a new page, then selects the objects by name, in the order
        // given. The names therefore have to differ, and an earlier page's layers must not be used
        // after the call.
        auto p = emptyPage(QStringLiteral("P"));
        QStringList names;
        for (const auto& o : objects) {
            p->Children()->Add(o);
            names << o->Name();
        }
        load(p);
        select(names);
        ui->Copy();
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when f goes out of scope, so its bytes are on disk by the time the
        // caller uses the returned path.
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

using SystemClipboard = ClipboardFixture;

TEST_F(SystemClipboard, CopyingATextPutsItThereBesideOurMarker)
{
    hook();
    copyOf({textObject("A"), textObject("B")});
    // Two objects are copied, but the plain text is that of the first alone. The process clipboard
    // holds both, and the hook does not take our own change for foreign text.
    EXPECT_EQ(clipBytesNow("text/plain"), QByteArray("A"));
    EXPECT_EQ(clipBytesNow(Clipboard::kMarkerType), clipboard->CurrentMarker().toLatin1());
    EXPECT_FALSE(clipboard->IsEmpty());
    EXPECT_FALSE(clipboard->IsSysClipText());
    EXPECT_EQ(clipboard->GetObjects().Count(), 2);
}

TEST_F(SystemClipboard, ARichTextFilePutsItsOwnBytes)
{
    // Bytes of another code page too: the file's own bytes, as they stand.
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold} \x81\xFF text}";
    // For a rich text object the text is the path of its file. The two high bytes are not valid
    // UTF-8, so a detour through a decoded string would change them and fail the comparison.
    auto t = textObject("R");
    t->LetIsRichText(true);
    t->LetText(writeFile("a.rtf", rtf));
    copyOf({t});
    EXPECT_EQ(clipBytesNow("text/rtf"), rtf);
}

TEST_F(SystemClipboard, AClipboardPicturePutsItsImage)
{
    auto pic = pictureObject("P", 10, 10, 6, 4);
    // A clipboard source has no path, so the picture's content comes only from SetImage below. The
    // next test shows the opposite case: a picture with a file source puts nothing on the system
    // clipboard.
    pic->Url()->SetValue(qoSrcClipboard, {});
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    pic->SetImage(pw::Picture::fromImage(image));
    copyOf({pic});
    // Compares the decoded size, not the bytes, so the test does not depend on how the PNG is
    // encoded.
    QImage put;
    ASSERT_TRUE(put.loadFromData(clipBytesNow("image/png"), "PNG"));
    EXPECT_EQ(put.size(), QSize(6, 4));
    EXPECT_EQ(clipBytesNow(Clipboard::kMarkerType), clipboard->CurrentMarker().toLatin1());
}

TEST_F(SystemClipboard, WhatCannotBeWrittenLeavesTheSystemClipboardAsItWas)
{
    // Opening a pipe without a writer for reading normally blocks, so a copy that opened this one
    // like a plain file would hang the test instead of failing it.
    const QString fifo = dir.filePath("pipe.rtf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(dir.filePath("folder.rtf"));
    // Opens two groups and closes neither.
    const QString refused = writeFile("bad.rtf", "{\\rtf1 {\\b cut");
    // The object is made inside the loop, one per case, because each goes into a page of its own.
    struct Case {
        const char* what;
        std::function<pw::Ref<IWSObject>()> make;
    };
    const auto richLink = [](const QString& path) {
        auto t = textObject("R");
        t->LetIsRichText(true);
        t->LetText(path);
        return pw::Ref<IWSObject>(t);
    };
    const Case cases[] = {
        {"missing file", [&] { return richLink(dir.filePath("missing.rtf")); }},
        {"folder", [&] { return richLink(dir.filePath("folder.rtf")); }},
        {"fifo", [&] { return richLink(fifo); }},
        {"refused rtf", [&] { return richLink(refused); }},
        {"file picture", [&] {
             auto p = pictureObject("P");
             p->Url()->SetValue(qoSrcFile, dir.filePath("x.png"));
             return pw::Ref<IWSObject>(p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sentinel goes up just before each copy, so any write, even an empty one, would show
        // as its loss.
        offerFromElsewhere({{"text/plain", "sentinel"}});
        auto p = emptyPage(QStringLiteral("P"));
        const pw::Ref<IWSObject> o = c.make();
        p->Children()->Add(o);
        load(p);
        select({o->Name()});
        ui->Copy();
        EXPECT_EQ(clipBytesNow("text/plain"), QByteArray("sentinel"));
        EXPECT_FALSE(offscreenClipboard().mimeData()->hasFormat(Clipboard::kMarkerType));
        // Only the system side is left out: the copied object is still held by the process
        // clipboard and can be pasted in this program.
        EXPECT_FALSE(clipboard->IsEmpty());
    }
}

TEST_F(SystemClipboard, AnotherProgramsContentIsMirrored)
{
    hook();
    copyOf({textObject("A")});
    offerFromElsewhere({{"text/plain", "hello"}});
    // Foreign text displaces the held objects; from here on a paste would give "hello", not A.
    EXPECT_TRUE(clipboard->IsEmpty());
    EXPECT_TRUE(clipboard->IsSysClipText());
    EXPECT_EQ(clipboard->SysClipType(), 1);
    EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("hello"));

    // The selection is still on A, so this makes the objects held again before the next offer.
    ui->Copy();  // A again
    offerFromElsewhere({{"text/plain", "with picture"}, {"image/png", clipPngBytes(3, 3)}});
    EXPECT_FALSE(clipboard->IsEmpty());  // mask 3 changes nothing

    offerFromElsewhere({{"text/plain", "plain"}, {"text/rtf", "{\\rtf1 rich}"}});
    // With plain and rich text offered together the rich one wins, and GetSysClipText then gives
    // the RTF source, not its plain reading.
    EXPECT_EQ(clipboard->SysClipType(), clip::kFormatRichText);
    EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("{\\rtf1 rich}"));

    // A picture alone does displace the mirrored text, unlike the text and picture pair above.
    offerFromElsewhere({{"image/png", clipPngBytes(5, 4)}});
    ASSERT_TRUE(clipboard->IsSysClipImage());
    EXPECT_EQ(clipboard->GetSysClipImage()->image().size(), QSize(5, 4));
}

// Another program's metafile, as image/emf or image/x-wmf, pastes as a
// picture object holding a metafile picture.
TEST_F(SystemClipboard, AnotherProgramsMetafilePastesAsAPicture)
{
    metafiletest::EmfWriter emf(30, 20);
    metafiletest::WmfWriter wmf(30, 20);
    // Both formats get the same drawing through their common base, so one set of checks serves for
    // both.
    for (metafiletest::Writer* w : {static_cast<metafiletest::Writer*>(&emf), static_cast<metafiletest::Writer*>(&wmf)}) {
        w->pen(5, 0, 0);
        w->brush(0, metafiletest::rgb(0, 128, 0));
        w->ellipse(0, 0, 30, 20);
    }
    hook();
    for (const auto& [type, bytes] : {std::pair<QString, QByteArray>{"image/emf", emf.bytes()},
                                      std::pair<QString, QByteArray>{"image/x-wmf", wmf.bytes()}}) {
        SCOPED_TRACE(type.toStdString());
        // Puts our own object on the clipboard in every round, so the metafile has to displace
        // something and cannot pass on leftovers of the round before.
        copyOf({textObject("A")});
        offerFromElsewhere({{type, bytes}});
        ASSERT_TRUE(clipboard->IsSysClipImage());
        // With nothing selected beforehand, the first selected layer after the paste is the pasted
        // object.
        ws()->ClearSelection(false);
        ui->Paste();
        const auto made = ws()->FirstSelect();
        ASSERT_TRUE(made);
        // The layer's tag holds the model object; that is the way from what is selected to what
        // the page contains.
        const auto picture = pw::refCast<Picture>(pw::refCast<IWSObject>(made->TagVariant().toObject()));
        ASSERT_TRUE(picture);
        ASSERT_TRUE(picture->Image());
        EXPECT_EQ(picture->Image()->kind(), pw::Picture::Metafile);
        EXPECT_EQ(picture->Image()->image().size(), QSize(30, 20));
        // 15,10 is the centre of the 30 by 20 frame and so inside the ellipse. Its green shows
        // that the drawing was played, not merely that a picture of the right size was made.
        EXPECT_EQ(picture->Image()->image().pixel(15, 10), qRgb(0, 128, 0));
    }
}

TEST_F(SystemClipboard, TwoChangesInOneSecondAreBothMirrored)
{
    hook();
    // The two offers follow each other at once, so telling changes apart by a clock of whole
    // seconds would lose the second one.
    offerFromElsewhere({{"text/plain", "first"}});
    offerFromElsewhere({{"text/plain", "second"}});
    EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("second"));
}

TEST_F(SystemClipboard, ContentThatCannotBeTakenWholeChangesNothing)
{
    hook();
    // A valid small PNG whose header is patched. The signature takes bytes 0 to 7, the chunk's
    // length 8 to 11 and its type 12 to 15, so width starts at 16 and height at 20.
    QByteArray huge = clipPngBytes(4, 4);
    // The header's size fields: 20,000 × 20,000 pixels.
    for (int i = 0; i < 2; ++i) {
        const quint32 side = 20000;
        // PNG numbers are big-endian: 20000 is 0x4E20, written as 00 00 4E 20.
        for (int b = 0; b < 4; ++b) huge[16 + i * 4 + b] = char((side >> (24 - 8 * b)) & 0xFF);
    }
    // The chunk's CRC over its type and data, so only the size is wrong.
    quint32 crc = 0xFFFFFFFFu;
    // Bytes 12 to 28 are the 4 of the chunk type and the 13 of the header data; the CRC itself is
    // stored from byte 29.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(huge[i]);
        // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int b = 0; b < 4; ++b) huge[29 + b] = char((crc >> (24 - 8 * b)) & 0xFF);
    // Every group is closed again, 600 inside the outer one, so that only the depth can be the
    // reason for refusal.
    const QByteArray deep = QByteArray("{\\rtf1 ") + QByteArray(600, '{') + QByteArray(600, '}') + "}";
    // One character over the limit, the smallest text that has to be refused.
    const QString tooLong(int(clip::kMaxClipboardText) + 1, u'x');
    // Each entry is a whole offer. The cut PNG keeps 33 bytes, the 8 of the signature and the 25
    // of the header chunk, so its size can be read but there are no pixels.
    const std::vector<std::pair<const char*, std::vector<std::pair<QString, QByteArray>>>> cases = {
        {"html only", {{"text/html", "<b>x</b>"}}},
        {"svg only", {{"image/svg+xml", "<svg/>"}}},
        {"uri list only", {{"text/uri-list", "file:///etc/passwd\r\n"}}},
        {"copied files", {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a"}}},
        {"unknown type", {{"application/x-unknown", "?"}}},
        {"empty text", {{"text/plain", ""}}},
        {"rtf cut in a group", {{"text/rtf", "{\\rtf1 {\\b cut"}}},
        {"rtf nested too deep", {{"text/rtf", deep}}},
        {"png cut after header", {{"image/png", clipPngBytes(8, 8).left(33)}}},
        {"no image", {{"image/png", "not an image at all"}}},
        {"huge png", {{"image/png", huge}}},
        {"text too long", {{"text/plain", tooLong.toUtf8()}}},
    };
    // The state each refused offer has to leave alone. It is set once, so a single case that
    // changed it would also fail the cases after it.
    offerFromElsewhere({{"text/plain", "mirrored"}});
    for (const auto& [what, items] : cases) {
        SCOPED_TRACE(what);
        offerFromElsewhere(items);
        EXPECT_TRUE(clipboard->IsSysClipText());
        EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("mirrored"));
    }
    // Held objects stay pasteable.
    copyOf({textObject("A")});
    // The same offers again, now with objects held instead of mirrored text, since the two states
    // could be lost separately.
    for (const auto& [what, items] : cases) {
        SCOPED_TRACE(what);
        offerFromElsewhere(items);
        EXPECT_FALSE(clipboard->IsEmpty());
    }
    ws()->ClearSelection(false);
    const int32_t before = ui->Layer()->Children()->Count();
    // The refused long text is still on the system clipboard at this moment, and the paste has to
    // pass over it and use the held A.
    ui->Paste();
    EXPECT_EQ(ui->Layer()->Children()->Count(), before + 1);
    EXPECT_EQ(pw::refCast<Text>(pw::refCast<IWSObject>(ws()->FirstSelect()->TagVariant().toObject()))->GetText(),
              QStringLiteral("A"));
}

TEST_F(SystemClipboard, OnlyOurExactMarkerIsOurs)
{
    hook();
    copyOf({textObject("A")});
    const QByteArray marker = clipboard->CurrentMarker().toLatin1();
    // Near misses built from the first copy's marker: a foreign one of similar form, ours short of
    // its last character, ours with another number after the colon, and ours with a digit added.
    // From a marker ending in ":7" the last three end in ":", ":999" and ":70". A comparison by
    // prefix or by the part before the colon would accept some of them.
    const QByteArray others[] = {"0123456789abcdef0123456789abcdef:1", marker.left(marker.size() - 1),
                                 marker.left(marker.indexOf(':') + 1) + "999", marker + "0"};
    for (const QByteArray& other : others) {
        SCOPED_TRACE(other.constData());
        // Copies again so that each round begins with our objects held, which the foreign text
        // then has to displace.
        ui->Copy();
        offerFromElsewhere({{"text/plain", "theirs"}, {Clipboard::kMarkerType, other}});
        EXPECT_TRUE(clipboard->IsSysClipText());
        EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("theirs"));
    }
}

TEST_F(SystemClipboard, ClearKeepsTheHookUnhookStopsIt)
{
    hook();
    // Clearing empties what is held but does not end the listening.
    clipboard->Clear();
    EXPECT_TRUE(clipboard->IsHooked());
    offerFromElsewhere({{"text/plain", "heard"}});
    EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("heard"));
    clipboard->UnHookSysClipboard();
    offerFromElsewhere({{"text/plain", "not heard"}});
    // Unhooking keeps what was mirrored before it; only later changes go unheard.
    EXPECT_EQ(clipboard->GetSysClipText(), QStringLiteral("heard"));
}

TEST_F(SystemClipboard, PasteTakesTheNewestContentItDidNotHear)
{
    hook();
    copyOf({textObject("A")});
    {
        // Blocks the clipboard's change signal while its content is replaced, so the hook hears
        // nothing. The blocker's scope ends before the paste, so signals work again by then.
        const QSignalBlocker quiet(&offscreenClipboard());
        offerFromElsewhere({{"text/plain", "missed"}});
    }
    // Still holds A, which shows that the change was indeed missed. The paste below therefore has
    // to look at the system clipboard itself.
    EXPECT_FALSE(clipboard->IsEmpty());
    ws()->ClearSelection(false);
    ui->Paste();
    const auto made = ws()->FirstSelect();
    ASSERT_TRUE(made);
    EXPECT_EQ(pw::refCast<Text>(pw::refCast<IWSObject>(made->TagVariant().toObject()))->GetText(),
              QStringLiteral("missed"));
}

// Files of removed objects and pictures held on the clipboard.

struct ClipboardPictures : ClipboardFixture {
    // Canonical path of the picture file made by loadWithAutoPicture, the form the tests compare
    // with the list of deleted files.
    QString autoFile;
    // Builds a page with a data provider and one automatic picture, directly on the page or inside
    // group G, and loads it. A failed assertion in here ends only this method, not the test that
    // called it.
    void loadWithAutoPicture(bool inGroup = false)
    {
        auto p = emptyPage(QStringLiteral("P"));
        auto provider = pw::makeRef<DataProvider>();
        provider->LoadPath(dir.filePath(QStringLiteral("data")));
        p->SetDataProvider(provider);
        // The automatic folder has to exist before the picture can be saved into it.
        QDir().mkpath(provider->Autopath());
        autoFile = provider->Autopath() + QStringLiteral("pic.jpg");
        QImage image(6, 5, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(autoFile, "JPG"));
        // Resolved only after the save, because a canonical path is empty for a file that does not
        // exist. Links in the temporary folder's path are followed.
        autoFile = QFileInfo(autoFile).canonicalFilePath();
        auto pic = pictureObject("P", 10, 10, 6, 5);
        pic->Url()->SetValue(qoSrcAutoFile, autoFile);
        pic->SetSource(false, qoSrcAutoFile, autoFile);
        if (inGroup) {
            auto g = groupObject("G");
            g->Children()->Add(pic);
            p->Children()->Add(g);
        } else {
            p->Children()->Add(pic);
        }
        p->Children()->Add(textObject("T", 100, 100));
        // The page gets a file and a url of its own, so that tests can save it in place with
        // page->Url().
        modCreator::writePageFile(dir.filePath("own.pg"), p);
        p->LetUrl(dir.filePath("own.pg"));
        load(p);
    }
    // The files the designer has noted for removal, in the order they were noted.
    QStringList listed()
    {
        QStringList out;
        for (int32_t i = 0; i < ui->DeletedObjectFiles()->Count(); ++i)
            out << ui->DeletedObjectFiles()->Item(i).toString();
        return out;
    }
};

TEST_F(ClipboardPictures, DeletingAnAutomaticPictureListsItsFileAndUndoTakesItBack)
{
    for (bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup);
        loadWithAutoPicture(inGroup);
        select({inGroup ? "G" : "P"});
        // For the group the same file has to be found one level down, inside the deleted
        // container.
        ui->Delete();
        EXPECT_EQ(listed(), QStringList{autoFile});
        ui->UnDo();
        EXPECT_TRUE(listed().isEmpty());
        ASSERT_TRUE(ui->Save(page->Url(), true));
        // The undo emptied the list, so this save has nothing to remove and the file stays.
        EXPECT_TRUE(QFileInfo::exists(autoFile));
    }
    // The last round was the grouped one and its undo brought G back, so it can be deleted here.
    // This time no undo follows, and the save removes the file: the deletion takes effect on
    // saving, not on Delete.
    select({"G"});
    ui->Delete();
    ASSERT_TRUE(ui->Save(page->Url(), true));
    EXPECT_FALSE(QFileInfo::exists(autoFile));
}

TEST_F(ClipboardPictures, ACutAutomaticPictureSurvivesASave)
{
    loadWithAutoPicture();
    select({"P"});
    ui->Cut();
    ASSERT_TRUE(ui->Save(page->Url(), true));
    // The save removes the file even though its picture is still held, so from here on the
    // clipboard has to supply the image without it.
    EXPECT_FALSE(QFileInfo::exists(autoFile));
    ui->Paste();
    const auto pasted = pw::refCast<Picture>(pw::refCast<IWSObject>(ws()->FirstSelect()->TagVariant().toObject()));
    ASSERT_TRUE(pasted);
    // The pasted picture does not point at the removed file: its source is the clipboard, its path
    // is empty, and the image is held in memory.
    EXPECT_EQ(pasted->Url()->SourceType(), qoSrcClipboard);
    EXPECT_TRUE(pasted->Url()->value().isEmpty());
    ASSERT_TRUE(pasted->Image());
    EXPECT_EQ(pasted->Image()->image().size(), QSize(6, 5));
    // Saving turns the clipboard source into an automatic one by writing the image to a new file
    // under another name.
    ASSERT_TRUE(ui->Save(page->Url(), true));
    EXPECT_EQ(pasted->Url()->SourceType(), qoSrcAutoFile);
    EXPECT_NE(pasted->Url()->value(), autoFile);
    EXPECT_TRUE(QFileInfo(pasted->Url()->value()).isFile());
}

TEST_F(ClipboardPictures, ACopiedPictureShowsInAnotherWindow)
{
    loadWithAutoPicture();
    select({"P"});
    ui->Copy();
    // A second designer with its own host and page. What the first one copied reaches it only
    // through the shared process clipboard.
    auto otherHost = TestHost::onFakeWindow(800, 600);
    auto other = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(otherHost, list));
    auto p2 = emptyPage(QStringLiteral("Q"));
    other->LoadPage(p2, qoEdit, false, {}, -1, -1);
    driver.rest(20);
    other->Paste();
    const auto pasted = pw::refCast<Picture>(
        pw::refCast<IWSObject>(other->WorkSpaceObject()->FirstSelect()->TagVariant().toObject()));
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->IsValid());
    EXPECT_EQ(pasted->Image()->image().size(), QSize(6, 5));
    EXPECT_TRUE(QFileInfo::exists(autoFile));
    // The fixture's ui is the first designer, so the second one is destroyed here.
    other->Destroy();
}

}  // namespace

// A slide show whose pictures were saved: its files are listed on delete.
struct ClipboardSlides : ClipboardPictures {
    // Canonical paths of the saved pictures, slide by slide, with the large picture before the
    // small one.
    QStringList slideFiles;
    void loadWithSavedSlides(bool inGroup)
    {
        auto p = emptyPage(QStringLiteral("P"));
        auto provider = pw::makeRef<DataProvider>();
        provider->LoadPath(dir.filePath(QStringLiteral("data")));
        p->SetDataProvider(provider);
        auto show = modCreator::NewPPTFromFile(QStringLiteral("/d/a.ppt"), 280, 260);
        QImage image(6, 5, QImage::Format_RGB32);
        image.fill(Qt::blue);
        for (int i = 0; i < 2; ++i) {
            // Add is given numbers from 1, while the setters and getters around it address the
            // slides from 0.
            show->ImageList()->Add(i + 1, {}, {});
            show->ImageList()->SetImageO(i, pw::Picture::fromImage(image));
            show->ImageList()->SetSmallImageO(i, pw::Picture::fromImage(image));
        }
        // Writes the pictures out through the provider. The paths are collected only after this,
        // when the files exist and can be resolved.
        show->ImageList()->saveWith(*provider);
        // A test loads twice on the same fixture, so the first round's paths have to go.
        slideFiles.clear();
        for (int i = 0; i < 2; ++i)
            slideFiles << QFileInfo(show->ImageList()->GetImage(i)).canonicalFilePath()
                       << QFileInfo(show->ImageList()->GetSmallImage(i)).canonicalFilePath();
        placed(show, QStringLiteral("S"), 10, 10, 280, 260);
        if (inGroup) {
            auto g = groupObject("G", 10, 10, 400, 300);
            g->Children()->Add(show);
            p->Children()->Add(g);
        } else {
            p->Children()->Add(show);
        }
        modCreator::writePageFile(dir.filePath("slides.pg"), p);
        p->LetUrl(dir.filePath("slides.pg"));
        load(p);
    }
    QStringList listedCanonical()
    {
        // Brings the listed paths to the same form as slideFiles, so a link in the path makes no
        // difference.
        QStringList out;
        for (const QString& f : listed()) out << QFileInfo(f).canonicalFilePath();
        return out;
    }
};

TEST_F(ClipboardSlides, DeletingASavedSlideShowListsBothPicturesOfEverySlide)
{
    for (bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup);
        loadWithSavedSlides(inGroup);
        select({inGroup ? "G" : "S"});
        ui->Delete();
        // List equality also checks the order. Two slides give four files: the first slide's
        // picture and its small one, then the second's.
        EXPECT_EQ(listedCanonical(), slideFiles);
        ui->UnDo();
        EXPECT_TRUE(listed().isEmpty());
    }
}
