// Dropping files, registered paths and dragged data onto an edit-mode page:
// the decision table, the three actions and the checks a dropped file
// passes before it becomes an object.

#include "DesignerEdit.h"

#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"

#include "paintwell/gif/GifFrameWriter.h"

#include "ScriptedServices.h"

#include "keelbase/core/Paths.h"
#include "platform/DragData.h"
#include "platform/SystemClipboard.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/model/ChildPages.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace designertest;

namespace {

// A page point of (300, 200) is thus sent to the handlers as (325, 225), and positions read back
// from a layer need no correction.
constexpr int32_t kPageOffset = 25;  // where the page layer sits in edit mode

// CRC-32 as PNG chunks carry it, worked bit by bit. The term 0u - (c & 1u) is all ones when the
// low bit is set and zero otherwise, so the polynomial is applied just for set bits. The uchar
// cast keeps bytes from 0x80 up from being sign-extended into the register.
uint32_t dropTestCrc(const QByteArray& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Lays out a chunk as length, type, body and checksum, with the numbers big-endian. The length
// counts the body alone, whereas the checksum covers the type and the body.
QByteArray pngChunk(const char* type, const QByteArray& body)
{
    QByteArray out;
    const auto be32 = [&out](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.append(char((v >> s) & 0xFF));
    };
    be32(uint32_t(body.size()));
    const QByteArray typed = QByteArray(type) + body;
    out += typed;
    be32(dropTestCrc(typed));
    return out;
}

// A PNG whose header claims w × h pixels and that holds no real image.
QByteArray pngHeaderOnly(uint32_t w, uint32_t h, int padTo)
{
    QByteArray ihdr;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr.append(char((v >> s) & 0xFF));
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
    // A chunk costs 12 bytes around its body, and two chunks are still to come. Signature and
    // header take 33 bytes, so padTo 69 leaves 69 - 33 - 24 = 12 bytes of filler. A padTo below 57
    // gives no filler and a file of 57 bytes.
    const int junk = padTo - int(out.size()) - 12 - 12;
    out += pngChunk("IDAT", QByteArray(std::max(junk, 0), 'x'));
    out += pngChunk("IEND", {});
    return out;
}

// Writes each UTF-16 unit low byte first, with no byte order mark and no terminator, so the result
// has an even number of bytes. Tests add one more byte to break that.
QByteArray utf16le(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Fixture for drops: it makes the files, wraps them as drag data and raises the drag events on the
// work space. Every insertion that announces itself is noted by kind and origin, so tests can tell
// what was inserted and also that no event came.
struct Dropping : DesignerEdit {
    QTemporaryDir dir;
    int inserted = 0;
    std::vector<int32_t> insertKinds, insertFroms;

    Dropping()
    {
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            if (event == QLatin1String("AfterInsertObject")) {
                insertKinds.push_back(args[3].toLong());
                insertFroms.push_back(args[4].toLong());
            }
        });
    }

    // T text, P picture showing p.png, H hot area, K button, L a picture
    // locked in content.
    void loadShapes(int32_t mode = qoEdit)
    {
        auto p = emptyPage(QStringLiteral("P"));
        p->Children()->Add(textObject("T", 10, 10, 100, 50));
        auto picture = pictureObject("P", 200, 10, 40, 40);
        // Just the path is stored here. Tests that need the picture file itself write it with
        // png("p.png").
        picture->Url()->SetValue(qoSrcFile, file("p.png"));
        p->Children()->Add(picture);
        p->Children()->Add(hotAreaObject("H", 300, 10, 50, 50));
        p->Children()->Add(buttonObject("K", 400, 10, 80, 40));
        auto locked = pictureObject("L", 500, 10, 40, 40);
        locked->LetLockMode(qoWOLockContent);
        p->Children()->Add(locked);
        load(p, mode);
    }
    QString file(const QString& name) { return dir.filePath(name); }
    QString png(const QString& name, int w = 64, int h = 48)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(file(name), "PNG"));
        return file(name);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file(name);
    }
    static pw::Ref<pw::Object> dataOf(QMimeData& mime) { return pw::makeRef<pw::DragData>(&mime); }
    // The QMimeData is local and gone when the caller uses the result, so the tests rely on
    // DragData having read the paths by the time it is built.
    static pw::Ref<pw::Object> filesData(const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        return dataOf(mime);
    }
    // Effect after the event; x and y in the page.
    int32_t raiseDrag(const char* event, const pw::Ref<pw::Object>& data, int32_t x, int32_t y, int32_t shift = 0,
                      int32_t state = 2)
    {
        // The effect starts as 1, so a 0 read back means that the handler ran and refused; an
        // event nobody handled would look like an acceptance.
        pw::Args args{pw::Variant(data), int32_t(1), int32_t(1), shift, x + kPageOffset, y + kPageOffset};
        // A drag-over carries the state as a seventh argument, while a drop has six, so it is
        // added for that event alone.
        if (QLatin1String(event) == QLatin1String("OLEDragOver")) args.push_back(state);
        ws()->eventSource().raise(QString::fromLatin1(event), args);
        return args[1].toLong();
    }
    int32_t over(const pw::Ref<pw::Object>& d, int32_t x, int32_t y, int32_t shift = 0)
    {
        return raiseDrag("OLEDragOver", d, x, y, shift);
    }
    int32_t drop(const pw::Ref<pw::Object>& d, int32_t x, int32_t y, int32_t shift = 0)
    {
        return raiseDrag("OLEDragDrop", d, x, y, shift);
    }
    int32_t pageObjects() { return ui->Layer()->Children()->Count(); }
};

// Where each case is dropped, in the page.
struct DropPoint {
    // Doubles as the name under which the target layer is looked up, except for "page", which
    // stands for the page layer.
    const char* what;
    int32_t x, y;
};
// Clear of all five shapes that loadShapes places: the rightmost ends at 540 and the lowest at 60.
constexpr DropPoint kOnPage{"page", 700, 400};
constexpr DropPoint kOnText{"T", 20, 20};
constexpr DropPoint kOnPicture{"P", 210, 20};
constexpr DropPoint kOnHotArea{"H", 310, 20};
constexpr DropPoint kOnButton{"K", 470, 45};
constexpr DropPoint kOnLocked{"L", 510, 20};

}  // namespace

TEST(DropTables, ExtensionsAndDataClassesGiveTheirKinds)
{
    // The mixed-case entries pin that case is ignored. An unknown extension and an empty one both
    // give 1.
    const std::pair<const char*, int32_t> rows[] = {
        {".bmp", 3}, {".JPG", 3}, {".jpeg", 3}, {".png", 3}, {".txt", 2}, {".Rtf", 2}, {".pg", 15},
        {".ppt", 6}, {".PPSX", 6}, {".gif", 13}, {".doc", 7}, {".docx", 7}, {".xls", 8}, {".xlsx", 8}, {".pdf", 9},
        {".swf", 10}, {".flv", 10}, {".htm", 14}, {".html", 14}, {".avi", 11}, {".mpg", 11}, {".mpeg", 11},
        {".exe", 1}, {"", 1}};
    for (auto [ext, kind] : rows) EXPECT_EQ(InsertKindOfExtension(QString::fromLatin1(ext)), kind) << ext;

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    struct Case {
        bool text, picture, rich;
        bool accepted;
        int32_t format, kind;
    };
    // The order of preference shows in the mixed rows: rich text wins over plain text, and plain
    // text wins over a picture.
    const Case cases[] = {
        {false, false, false, false, 0, 0},
        {true, false, false, true, pw::clipboard::kFormatText, 2},
        {false, true, false, true, pw::clipboard::kFormatBitmap, 3},
        {false, false, true, true, pw::clipboard::kFormatRichText, 2},
        {true, false, true, true, pw::clipboard::kFormatRichText, 2},
        // Text with a picture and no rich text is its plain text.
        {true, true, false, true, pw::clipboard::kFormatText, 2},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        if (c.text) mime.setText(QStringLiteral("hello"));
        if (c.picture) mime.setImageData(image);
        if (c.rich) mime.setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 hi}"));
        // Set to -1, a value no row expects, so that an accepting call which left one of them
        // unset would fail.
        int32_t format = -1, kind = -1;
        const pw::Ref<pw::Object> data = pw::makeRef<pw::DragData>(&mime);
        EXPECT_EQ(ClassifyDraggedData(data, format, kind), c.accepted) << c.text << c.picture << c.rich;
        // For refused data the two outputs carry no promise, so they are not compared.
        if (!c.accepted) continue;
        EXPECT_EQ(format, c.format) << c.text << c.picture << c.rich;
        EXPECT_EQ(kind, c.kind) << c.text << c.picture << c.rich;
    }
}

// Runs DecideDrop over one row for each pairing of data and target, without carrying any drop out.
// The actions can be read from the checks in the loop: 1 inserts into insertLayer, 2 sets a link
// on linkLayer, 4 replaces the content of contentLayer, and 0 goes with a refusal.
TEST_F(Dropping, DecisionsFollowTheTable)
{
    loadShapes();
    const int32_t registered = pw::clipboard::registerFormat(QStringLiteral("PagewrightDropTest"));
    ui->RegisterUserDefinedOleFormat(int16_t(registered));
    png("p.png");
    const QString newPng = png("new.png");
    const QString exe = write("tool.exe", "MZ");
    const QString ppt = write("slides.ppt", "x");
    const QString pg = write("other.pg", "x");
    // Data in the registered format is UTF-16 text made of one digit and a path. The rows show
    // that '2' before a file is taken, while a missing digit, the digit '3', a stray byte or an
    // overlong path is refused.
    const auto registeredData = [&](const QByteArray& bytes) {
        QMimeData mime;
        mime.setData(pw::clipboard::mimeTypeOf(registered), bytes);
        return dataOf(mime);
    };
    const auto textData = [&](bool withImage) {
        QMimeData mime;
        mime.setText(QStringLiteral("dropped words"));
        if (withImage) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::green);
            mime.setImageData(image);
        }
        return dataOf(mime);
    };
    QMimeData none;
    // Plain text, picture and rich text offered together. The rows accept plain text alone or with
    // a picture, but not this mixture.
    QMimeData all;
    all.setText(QStringLiteral("t"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    all.setImageData(image);
    all.setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1 x}"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("http://example.org/a.png"))});
    QMimeData browserLink;  // a link dragged from a browser is its text
    browserLink.setUrls({QUrl(QStringLiteral("http://example.org/a.png"))});
    browserLink.setText(QStringLiteral("http://example.org/a.png"));
    // The local file would be accepted by itself; the remote address beside it makes the whole
    // drag unusable.
    QMimeData localAndRemote;
    localAndRemote.setUrls({QUrl::fromLocalFile(newPng), QUrl(QStringLiteral("http://example.org/a.png"))});

    struct Case {
        const char* name;
        pw::Ref<pw::Object> data;
        DropPoint at;
        int32_t shift;
        bool accept;
        int32_t action;
    };
    // The same file leads to different actions by target and key: a PNG is inserted on the page,
    // replaces a picture's content, and becomes its link with a shift value of 2. A file type that
    // cannot be content, such as the exe, is refused on the page but still accepted as a link on
    // an object.
    const Case cases[] = {
        {"png on the page", filesData({newPng}), kOnPage, 0, true, 1},
        {"png onto a picture", filesData({newPng}), kOnPicture, 0, true, 4},
        {"png with Ctrl onto a picture", filesData({newPng}), kOnPicture, 2, true, 2},
        {"png onto a locked picture", filesData({newPng}), kOnLocked, 0, false, 0},
        {"pg on the page", filesData({pg}), kOnPage, 0, true, 1},
        {"pg onto an object", filesData({pg}), kOnText, 0, true, 2},
        {"exe on the page", filesData({exe}), kOnPage, 0, false, 0},
        {"exe onto an object", filesData({exe}), kOnText, 0, true, 2},
        {"ppt on the page", filesData({ppt}), kOnPage, 0, true, 1},
        {"ppt onto an object", filesData({ppt}), kOnText, 0, true, 2},
        {"two files", filesData({newPng, exe}), kOnPage, 0, false, 0},
        {"a folder", filesData({dir.path()}), kOnText, 0, false, 0},
        {"a remote address", dataOf(remote), kOnText, 0, false, 0},
        {"a browser's link onto a text", dataOf(browserLink), kOnText, 0, true, 4},
        {"a file beside a remote address", dataOf(localAndRemote), kOnPage, 0, false, 0},
        {"registered file", registeredData(utf16le(QLatin1Char('2') + newPng)), kOnPage, 0, true, 1},
        {"registered folder", registeredData(utf16le(QLatin1Char('1') + dir.path())), kOnText, 0, false, 0},
        {"registered kind 3", registeredData(utf16le(QLatin1Char('3') + newPng)), kOnText, 0, false, 0},
        {"registered without a digit", registeredData(utf16le(newPng)), kOnText, 0, false, 0},
        {"registered odd bytes", registeredData(utf16le(QLatin1Char('2') + newPng) + 'x'), kOnPage, 0, false, 0},
        {"registered long path",
         registeredData(utf16le(QLatin1Char('2') + QStringLiteral("/") + QString(4096, QLatin1Char('a')))), kOnText,
         0, false, 0},
        {"text onto a text", textData(false), kOnText, 0, true, 4},
        {"text and picture onto a text", textData(true), kOnText, 0, true, 4},
        {"text onto a button", textData(false), kOnButton, 0, true, 1},
        {"text onto a hot area", textData(false), kOnHotArea, 0, false, 0},
        {"no classes", dataOf(none), kOnText, 0, false, 0},
        {"all four classes", dataOf(all), kOnText, 0, false, 0},
    };
    for (const Case& c : cases) {
        // DecideDrop takes work area coordinates like the events do, hence the offset. It returns
        // a decision and leaves the undo list alone, which the count of zero at the end confirms.
        const DropDecision d = ui->DecideDrop(c.shift, c.at.x + kPageOffset, c.at.y + kPageOffset, c.data);
        EXPECT_EQ(d.bAccept, c.accept) << c.name;
        EXPECT_EQ(d.lAction, c.action) << c.name;
        if (c.action == 4) EXPECT_EQ(d.contentLayer, layer(QString::fromLatin1(c.at.what))) << c.name;
        if (c.action == 2) EXPECT_EQ(d.linkLayer, layer(QString::fromLatin1(c.at.what))) << c.name;
        // An insertion aimed at an object, as with text onto the button, goes into that object's
        // layer and not into the page layer.
        if (c.action == 1 && QLatin1String(c.at.what) != QLatin1String("page"))
            EXPECT_EQ(d.insertLayer, layer(QString::fromLatin1(c.at.what))) << c.name;
        if (c.action == 1 && QLatin1String(c.at.what) == QLatin1String("page"))
            EXPECT_EQ(d.insertLayer, ui->Layer()) << c.name;
    }
    // Drag-over selects the layer under the pointer.
    over(textData(false), kOnHotArea.x, kOnHotArea.y);
    // The text is refused by the hot area, yet the layer is selected all the same: selection
    // follows the pointer and not the decision.
    EXPECT_EQ(ws()->FirstSelect(), layer(QStringLiteral("H")));
    EXPECT_EQ(list->Count(), 0);
}

// Presentation, document, GIF, Flash, web-page and video files: each
// inserts its kind on the page; a PDF onto a PDF player replaces its file as
// one change; a presentation onto a slide show is refused.
TEST_F(Dropping, MediaFilesInsertTheirKindsAndReplaceAPlayersFile)
{
    auto p = emptyPage(QStringLiteral("P"), 1000, 800);
    // Neither old.ppt nor old.pdf is written to disk; the objects merely hold the paths, which is
    // enough for the replacement and its undo.
    auto show = modCreator::NewPPTFromFile(file("old.ppt"), 200, 150);
    p->Children()->Add(placed(show, QStringLiteral("S"), 10, 10, 200, 150));
    auto pdf = modCreator::NewWsPlayer(200, 150);
    pdf->Init(qoIWSPPdf, file("old.pdf"));
    p->Children()->Add(placed(pdf, QStringLiteral("D"), 300, 10, 200, 150));
    load(p);

    const QString ppt = write("talk.ppt", "x");
    // The point (100, 80) lies in the slide show, which covers 10 to 210 across and 10 to 160
    // down. Both the hover and the drop must refuse there.
    EXPECT_EQ(over(filesData({ppt}), 100, 80), 0);
    EXPECT_EQ(drop(filesData({ppt}), 100, 80), 0);
    EXPECT_EQ(list->Count(), 0);

    const QString newPdf = write("new.pdf", "%PDF");
    // The point (400, 80) is inside the PDF player. The check reads the same object again, so the
    // player is changed in place and not exchanged for a new one.
    EXPECT_EQ(drop(filesData({newPdf}), 400, 80), 1);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(pdf->Url()->value(), newPdf);
    // DoIt(true) takes the last command back, and the old path returns.
    list->DoIt(true);
    EXPECT_EQ(pdf->Url()->value(), file("old.pdf"));

    struct Row {
        const char* name;
        int32_t kind, type;
    } rows[] = {
        {"talk.ppt", 6, qoIWSPPPT}, {"clip.avi", 11, qoIWSPVideo}, {"a.gif", 13, qoIWSPGif},
        {"a.swf", 10, qoIWSPFlash}, {"a.htm", 14, qoIWSPHtml},    {"a.doc", 7, qoIWSPWord},
        {"a.xls", 8, qoIWSPExcel},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString dropped = file(QString::fromLatin1(r.name));
        // The GIF has to be a real one because the inserted object takes its size from it, 30 by
        // 20. The other kinds get a single byte of content and come out at 280 by 260.
        if (r.kind == 13) {
            std::vector<uint8_t> pixels(30 * 20, 1);
            write(QString::fromLatin1(r.name),
                  paintwell::gif::writeOneFrameGif(paintwell::gif::IndexCell{pixels.data(), 30, 30, 20}, {}));
        } else if (!QFileInfo::exists(dropped)) {
            write(QString::fromLatin1(r.name), "x");
        }
        // Emptied for each row, so the comparison below sees the event of this drop alone.
        insertKinds.clear();
        const int before = pageObjects();
        // (300, 500) is below both players, which end at 160, so the file lands on the page and
        // not on an object.
        EXPECT_EQ(drop(filesData({dropped}), 300, 500), 1);
        ASSERT_EQ(pageObjects(), before + 1);
        EXPECT_EQ(insertKinds, std::vector<int32_t>{r.kind});
        const auto made = ws()->FirstSelect();
        ASSERT_TRUE(made);
        const auto object = pw::refCast<IWSObject>(made->TagVariant().toObject());
        EXPECT_EQ(object->GetType(), r.type);
        EXPECT_EQ(object->Url()->value(), dropped);
        EXPECT_EQ(QSize(made->Width(), made->Height()), r.kind == 13 ? QSize(30, 20) : QSize(280, 260));
        // One command, undone whole, so the next file lands on the page too.
        ui->UnDo();
        EXPECT_EQ(pageObjects(), before);
    }
}

TEST_F(Dropping, InViewModeEveryDropIsRefused)
{
    loadShapes(qoView);
    const QString newPng = png("new.png");
    // Hover and drop are checked separately because each must clear the effect by itself; it goes
    // in as 1.
    EXPECT_EQ(over(filesData({newPng}), kOnPage.x, kOnPage.y), 0);
    EXPECT_EQ(drop(filesData({newPng}), kOnPage.x, kOnPage.y), 0);
}

TEST_F(Dropping, APngOnThePageInsertsAPictureAtTheDropPoint)
{
    loadShapes();
    const QString newPng = png("new.png");
    const int before = pageObjects();
    // Hovering before the drop, as a real drag does, must not insert anything: the count below
    // allows for one new object in all.
    EXPECT_EQ(over(filesData({newPng}), 300, 200), 1);
    EXPECT_EQ(drop(filesData({newPng}), 300, 200), 1);
    ASSERT_EQ(pageObjects(), before + 1);
    const auto made = ws()->FirstSelect();
    ASSERT_TRUE(made);
    // The drop point becomes the top-left corner of the picture in page coordinates, and the size
    // is that of the file.
    EXPECT_EQ(made->left(0), 300);
    EXPECT_EQ(made->Top(0), 200);
    EXPECT_EQ(made->Width(), 64);
    EXPECT_EQ(made->Height(), 48);
    EXPECT_EQ(insertKinds, std::vector<int32_t>{3});
    EXPECT_EQ(insertFroms, std::vector<int32_t>{1});
    // Inserting and placing the picture make up one command, so a single undo removes it.
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(Dropping, ReplacingLinkingAndReDropping)
{
    loadShapes();
    // The file must exist for the first drop below, which offers the very path the picture already
    // holds.
    png("p.png");
    const QString newPng = png("new.png");
    // Re-dropping the file the picture shows does nothing.
    EXPECT_EQ(drop(filesData({file("p.png")}), kOnPicture.x, kOnPicture.y), 1);
    EXPECT_EQ(list->Count(), 0);
    // Another file replaces it as one command, undone whole.
    drop(filesData({newPng}), kOnPicture.x, kOnPicture.y);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(object(QStringLiteral("P"))->Url()->value(), newPng);
    list->DoIt(true);
    EXPECT_EQ(object(QStringLiteral("P"))->Url()->value(), file("p.png"));
    // With Ctrl alone the file becomes the link.
    drop(filesData({newPng}), kOnPicture.x, kOnPicture.y, 2);
    EXPECT_EQ(object(QStringLiteral("P"))->SuperLink()->Url()->value(), newPng);
    // Setting the link leaves the picture's own file as it was; without Ctrl the same drop would
    // have replaced it.
    EXPECT_EQ(object(QStringLiteral("P"))->Url()->value(), file("p.png"));
    // Plain text onto a text replaces it and keeps its rich-text flag.
    QMimeData mime;
    mime.setText(QStringLiteral("dropped words"));
    drop(dataOf(mime), kOnText.x, kOnText.y);
    const auto text = pw::refCast<Text>(object(QStringLiteral("T")));
    EXPECT_EQ(text->GetText(), QStringLiteral("dropped words"));
    EXPECT_FALSE(text->IsRichText());
    // A rich text stays rich.
    text->LetIsRichText(true);
    // The same QMimeData serves several drops. Each dataOf call wraps it afresh, so the new text
    // is what the next drop carries.
    mime.setText(QStringLiteral("dropped again"));
    drop(dataOf(mime), kOnText.x, kOnText.y);
    EXPECT_EQ(pw::refCast<Text>(object(QStringLiteral("T")))->GetText(), QStringLiteral("dropped again"));
    EXPECT_TRUE(pw::refCast<Text>(object(QStringLiteral("T")))->IsRichText());
    // Onto a button it makes a text inside the button.
    drop(dataOf(mime), kOnButton.x, kOnButton.y);
    // The button takes no text as content, so a text object, kind 2, is made, and it becomes a
    // child of the button's layer and not of the page.
    EXPECT_EQ(insertKinds.back(), 2);
    EXPECT_EQ(ws()->FirstSelect()->Parent(), layer(QStringLiteral("K")));
}

// Offers files whose names promise an accepted kind but whose content, type or size does not hold
// up, followed by drag data that names no usable file. In each case the page and the undo list
// must stay as they were.
TEST_F(Dropping, HostileFilesAreRefused)
{
    loadShapes();
    const QString good = png("good.png");
    QByteArray full;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        full = f.readAll();
    }
    const QString fifo = file("pipe");
    // Opening a pipe for reading normally waits for a writer, so a check that simply opened the
    // file would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto link = [&](const QString& name, const QString& to) {
        // EXPECT and not ASSERT, because a fatal check returns without a value and this lambda has
        // a path to return.
        EXPECT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(file(name)).constData()), 0);
        return file(name);
    };
    const QString sparse = file("big.txt");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing gives a file one byte longer than 256 MiB without writing its content, so the
        // test stays quick and, on file systems with sparse files, takes hardly any disk space.
        ASSERT_TRUE(f.resize((qint64(256) << 20) + 1));
    }
    // huge.png claims 60000 by 60000 pixels, 3.6 billion, in 69 bytes, so decoding it on trust
    // would ask for gigabytes. The links lead to an endless device, to the pipe, to themselves and
    // to nothing. The last path has a zero character inside, where a C string would end early.
    const QStringList hostile = {
        write("words.png", "just some words, no picture"),
        write("cut.png", full.left(60)),
        write("huge.png", pngHeaderOnly(60000, 60000, 69)),
        link("device.jpg", QStringLiteral("/dev/zero")),
        link("fifo.jpg", fifo),
        link("self.jpg", file("self.jpg")),
        link("nothing.jpg", file("absent.jpg")),
        sparse,
        dir.path() + QStringLiteral("/a") + QChar(0) + QStringLiteral("b.png"),
    };
    // Confirms the filler arithmetic of pngHeaderOnly.
    ASSERT_EQ(QFileInfo(file("huge.png")).size(), 69);
    for (const QString& path : hostile) {
        const int before = pageObjects();
        EXPECT_EQ(over(filesData({path}), kOnPage.x, kOnPage.y), 0) << path.toStdString();
        EXPECT_EQ(drop(filesData({path}), kOnPage.x, kOnPage.y), 0) << path.toStdString();
        EXPECT_EQ(pageObjects(), before) << path.toStdString();
        EXPECT_EQ(list->Count(), 0) << path.toStdString();
    }
    // Drag data that names no usable file, the same way.
    const int32_t registered = pw::clipboard::registerFormat(QStringLiteral("PagewrightHostileDropTest"));
    ui->RegisterUserDefinedOleFormat(int16_t(registered));
    QMimeData oddBytes, longPath, remoteAlone;
    // The path names a good picture, so the refusal can come from nothing but the extra byte,
    // which leaves half a UTF-16 unit at the end.
    oddBytes.setData(pw::clipboard::mimeTypeOf(registered), utf16le(QLatin1Char('2') + good).append('x'));
    const QString longName = QStringLiteral("/") + QString(4096, QLatin1Char('a'));
    // One slash and 4096 letters, all of one byte in UTF-8, make 4097.
    ASSERT_EQ(longName.toUtf8().size(), 4097);
    longPath.setData(pw::clipboard::mimeTypeOf(registered), utf16le(QLatin1Char('2') + longName));
    remoteAlone.setUrls({QUrl(QStringLiteral("http://example.org/good.png"))});
    for (QMimeData* mime : {&oddBytes, &longPath, &remoteAlone}) {
        SCOPED_TRACE(mime->formats().join(u' ').toStdString());
        const int before = pageObjects();
        EXPECT_EQ(over(dataOf(*mime), kOnPage.x, kOnPage.y), 0);
        EXPECT_EQ(drop(dataOf(*mime), kOnPage.x, kOnPage.y), 0);
        // Repeated over the picture, where a usable file would replace content instead of
        // inserting an object, so that this path is covered too.
        EXPECT_EQ(drop(dataOf(*mime), kOnPicture.x, kOnPicture.y), 0);
        EXPECT_EQ(pageObjects(), before);
        EXPECT_EQ(list->Count(), 0);
    }
    // Nor may a bad picture replace a good one.
    EXPECT_EQ(drop(filesData({file("huge.png")}), kOnPicture.x, kOnPicture.y), 0);
    EXPECT_EQ(object(QStringLiteral("P"))->Url()->value(), file("p.png"));
    // A link to a good picture is that picture.
    const QString linked = link("linked.png", good);
    EXPECT_EQ(drop(filesData({linked}), kOnPage.x, kOnPage.y), 1);
    // The width is that of the target of the link, so the link was followed to the real picture.
    // The count of one below shows that none of the refused drops left a command.
    EXPECT_EQ(ws()->FirstSelect()->Width(), 64);
    EXPECT_EQ(list->Count(), 1);
}

namespace {

const QString kChildGuid = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

// Moves the data provider's root into the test's temporary directory, so that child pages are
// created and deleted there. The provider is shared beyond this fixture, so the destructor has to
// put the old path back.
struct DropLinks : Dropping {
    testsupport::ScopedScriptedServices services;
    // Initialised before the constructor body runs, so it holds the path from before LoadPath
    // changes it.
    QString oldRoot = uiStatic()->DataProvider()->DefaultPath();
    QString users;

    DropLinks()
    {
        uiStatic()->DataProvider()->LoadPath(dir.filePath(QStringLiteral("root")) + QLatin1Char('/'));
        users = uiStatic()->DataProvider()->UsersPath();
        // The folder must exist before a test copies a child page into it, since QFile::copy
        // creates no directories.
        QDir().mkpath(keelbase::paths::toLocal(users) + kChildPageFolderName);
    }
    ~DropLinks() override { uiStatic()->DataProvider()->LoadPath(oldRoot); }
    // T links to a file that launches oldLink.
    void loadLinked(const QString& oldLink)
    {
        auto p = emptyPage(QStringLiteral("P"));
        auto t = textObject("T", 10, 10, 100, 50);
        t->SetSuperLink(modCreator::NewSuperLink(2, oldLink));
        p->Children()->Add(t);
        load(p);
    }
    QString linkOfT() { return object(QStringLiteral("T"))->SuperLink()->Url()->value(); }
};

}  // namespace

// Replacing a link that leads to a child page asks whether to delete that page. No cancels the
// whole drop, link included; Yes sets the new link and deletes the file.
TEST_F(DropLinks, ARealChildPageIsOfferedForDeletion)
{
    const QString child = QDir(keelbase::paths::toLocal(users)).filePath(kChildPageFolderName + "/ChildPage" + kChildGuid + ".pg");
    write("unused", "x");
    QFile::copy(file("unused"), child);
    ASSERT_TRUE(QFileInfo(child).isFile());
    const QString exe = write("tool.exe", "MZ");
    loadLinked(child);

    // Answers are queued before the drop because the dialog is answered from this list while the
    // drop is being handled.
    services.dialogs->answers = {pw::window::dialogs::Answer::No};
    drop(filesData({exe}), kOnText.x, kOnText.y);
    ASSERT_EQ(services.dialogs->boxes.size(), 1u);
    EXPECT_EQ(services.dialogs->boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(linkOfT(), child);
    EXPECT_TRUE(QFileInfo(child).isFile());
    // After No there is no command to undo, and the link and the file are untouched.
    EXPECT_EQ(list->Count(), 0);

    services.dialogs->answers = {pw::window::dialogs::Answer::Yes};
    drop(filesData({exe}), kOnText.x, kOnText.y);
    // The boxes add up over the test, so two means one for each drop.
    EXPECT_EQ(services.dialogs->boxes.size(), 2u);
    EXPECT_EQ(linkOfT(), exe);
    EXPECT_FALSE(QFileInfo::exists(child));
    ASSERT_EQ(list->Count(), 1);
    list->DoIt(true);
    EXPECT_EQ(linkOfT(), child);
    // Undo brings back the link but not the deleted file, so T now links to a page that is no
    // longer there.
    EXPECT_FALSE(QFileInfo::exists(child));
}

TEST_F(DropLinks, OnlyARealChildPageIsOfferedForDeletion)
{
    const QString report = QDir(keelbase::paths::toLocal(users)).filePath(QStringLiteral("report.pg"));
    write("unused", "x");
    QFile::copy(file("unused"), report);
    // The path starts like a child page's, but with backslashes read as separators it climbs out:
    // ChildPage and the folder are cancelled by the two "..", which leaves report.pg directly in
    // the users directory. Comparing the start of the text alone would take it for a child page.
    const QString crafted = keelbase::paths::toLocal(users) + kChildPageFolderName + "\\ChildPage\\..\\..\\report.pg";
    const QString exe = write("tool.exe", "MZ");
    loadLinked(crafted);
    // Yes is queued on purpose: if the question did come up, the report would be deleted and the
    // check on the file would fail too.
    services.dialogs->answers = {pw::window::dialogs::Answer::Yes};
    drop(filesData({exe}), kOnText.x, kOnText.y);
    EXPECT_TRUE(services.dialogs->boxes.empty());
    // The link is replaced as usual; what must not happen is the question and the deletion.
    EXPECT_EQ(linkOfT(), exe);
    EXPECT_TRUE(QFileInfo(report).isFile());
    EXPECT_EQ(list->Count(), 1);
    QFile::remove(report);
}

TEST_F(Dropping, APageFileOnThePageIsInsertedAsAComponent)
{
    auto component = emptyPage(QStringLiteral("Part"), 120, 80);
    component->Children()->Add(textObject("Inner", 5, 5, 60, 30));
    const QString pg = file("part.pg");
    ASSERT_EQ(modCreator::tryWritePageFile(pg, component), modCreator::PageFileWriteFailure::None);
    loadShapes();
    const int before = pageObjects();
    EXPECT_EQ(drop(filesData({pg}), 600, 300), 1);
    ASSERT_EQ(pageObjects(), before + 1);
    EXPECT_TRUE(insertKinds.empty());  // no insert events for a page file
    ASSERT_EQ(list->Count(), 1);
    // The whole component arrives as one add command, unlike a picture file, whose insertion also
    // raises events.
    EXPECT_TRUE(pw::refCast<pRDAdd>(last()));
    const auto made = ws()->FirstSelect();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Parent(), ui->Layer());
    EXPECT_EQ(made->left(0), 600);
    EXPECT_EQ(made->Top(0), 300);
    // A page file that gives no page changes nothing.
    const QString broken = write("broken.pg", "not a package");
    // The effect is still 1 because the drop is accepted before the file turns out to hold no
    // page. Acceptance therefore does not prove that something was inserted; the object count
    // does.
    EXPECT_EQ(drop(filesData({broken}), 650, 450), 1);
    EXPECT_EQ(pageObjects(), before + 1);
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(Dropping, InsideACombinationTheInnerLayerIsTheTarget)
{
    auto p = emptyPage(QStringLiteral("P"));
    auto group = groupObject("G", 100, 100, 300, 200);
    group->Children()->Add(textObject("In", 10, 10, 100, 50));
    p->Children()->Add(group);
    load(p);
    QMimeData mime;
    mime.setText(QStringLiteral("inner words"));
    // The text starts at (110, 110) of the page, the group's 100 plus its own 10, so (120, 120)
    // hits it. Under both selection modes the decision must name the inner text and not the group
    // around it.
    for (const int32_t mode : {2, 3}) {
        ws()->LetLySelectionMode(mode);
        const DropDecision d = ui->DecideDrop(0, 120 + kPageOffset, 120 + kPageOffset, dataOf(mime));
        EXPECT_TRUE(d.bAccept) << mode;
        EXPECT_EQ(d.lAction, 4) << mode;
        EXPECT_EQ(d.contentLayer, layer(QStringLiteral("In"))) << mode;
    }
}

TEST_F(Dropping, LoadPageFromFileInsertsAComponentAndKeepsTheEventSwitch)
{
    auto component = emptyPage(QStringLiteral("Part"), 120, 80);
    component->Children()->Add(textObject("Inner", 5, 5, 60, 30));
    const QString pg = file("part.pg");
    ASSERT_EQ(modCreator::tryWritePageFile(pg, component), modCreator::PageFileWriteFailure::None);
    loadShapes();
    for (const bool raising : {false, true}) {
        // The call must leave the switch as it found it, so it is tried from both positions; a
        // version that simply ended with true would fail the first round.
        ui->EventCollection()->LetBeginRaiseEvent(raising);
        const int before = pageObjects();
        ui->LoadPageFromFile(ui->Layer(), pg, 30, 300);
        EXPECT_EQ(pageObjects(), before + 1) << raising;
        EXPECT_EQ(ws()->FirstSelect()->left(0), 30) << raising;
        EXPECT_EQ(ui->EventCollection()->BeginRaiseEvent(), raising);
    }
    // One command for each of the two insertions, whether or not events were being raised.
    EXPECT_EQ(list->Count(), 2);
}
