// The object constructors behind the factory and the designer's commands.

#include "SheetcraftTestSupport.h"
#include "StorageTestSupport.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/Cp936.h"
#include "platform/Picture.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace sheetcraft;

// Encodes a plain blue image of the given size in memory. A failed save is reported by EXPECT and
// not ASSERT, because ASSERT can only be used in functions that return void.
QByteArray imageBytes(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// The defaulted comparison checks all four fields, so one EXPECT_EQ covers both place and size.
struct Rect {
    int32_t l, t, w, h;
    bool operator==(const Rect&) const = default;
};
Rect rectOf(IWSObject& o) { return {o.Left(), o.Top(), o.Width(), o.Height()}; }

}  // namespace

// The way a file is read depends on its name and its first bytes: .rtf in any case goes the
// rich-text way, and other files are decoded as UTF-8, UTF-16 or code page 936.
TEST(Constructors, TextFromFileByNameAndEncoding)
{
    QTemporaryDir dir;
    const QString content = QStringLiteral("第一行 text\r\n€ second");
    // The length is given with the literal so that exactly the two mark bytes are taken. The loop
    // then copies each QChar as it lies in memory, which matches this mark on a little-endian
    // machine.
    QByteArray utf16WithMark("\xFF\xFE", 2);
    for (const QChar c : content) utf16WithMark += QByteArray(reinterpret_cast<const char*>(&c), 2);
    QByteArray utf16BigEndian("\xFE\xFF", 2);
    // High byte first: the first character, U+7B2C, becomes 7B 2C. The comma joins both appends
    // into the one statement that the loop repeats.
    for (const QChar c : content) utf16BigEndian += char(c.unicode() >> 8), utf16BigEndian += char(c.unicode() & 0xFF);
    const QString cp936Content = QStringLiteral("第一行 text\r\n second");  // what code page 936 holds

    // Null and empty mean different things in this table. QByteArray("") is empty but not null, so
    // empty.txt is written with no bytes and must give an empty text; QByteArray() is null, so
    // missing.txt is never created.
    const struct Case {
        const char* name;
        QByteArray bytes;  // nothing written when null
        QString text;      // expected Text; null for the rich-text path
        bool changed;
    } cases[] = {
        {"A.RTF", "{\\rtf1 x}", QString(), true},
        {"b.rtf", "{\\rtf1 x}", QString(), true},
        {"utf8.txt", content.toUtf8(), content, true},
        {"utf8-mark.txt", "\xEF\xBB\xBF" + content.toUtf8(), content, true},
        {"utf16.txt", utf16WithMark, content, true},
        {"utf16be.txt", utf16BigEndian, content, true},
        {"cp936.txt", pw::cp936::encode(cp936Content), cp936Content, true},
        {"empty.txt", QByteArray(""), QString(""), true},
        {"missing.txt", QByteArray(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        if (!c.bytes.isNull()) pkgtest::writeFile(file, c.bytes);
        const pw::Ref<Text> text = modCreator::NewTextFromFile(file, 120, 40);
        // Without a file the constructor still returns an object, but one that looks like a new
        // Text: the size of 120 by 40 is not applied either.
        if (!c.changed) {
            EXPECT_EQ(text->GetText(), pw::makeRef<Text>()->GetText());
            EXPECT_FALSE(text->IsRichText());
            EXPECT_EQ(rectOf(*text), rectOf(*pw::makeRef<Text>()));
            continue;
        }
        // The extra parentheses keep the preprocessor from splitting the braced values into
        // several macro arguments.
        EXPECT_EQ(rectOf(*text), (Rect{0, 0, 120, 40}));
        // On the rich-text path the object keeps the file's path as its text and marks its Url as
        // a file. On the plain path it holds the decoded content, and its Url has no known source.
        if (c.text.isNull()) {
            EXPECT_EQ(text->GetText(), file);
            EXPECT_TRUE(text->IsRichText());
            EXPECT_EQ(text->Url()->SourceType(), qoSrcFile);
        } else {
            EXPECT_EQ(text->GetText(), c.text);
            EXPECT_FALSE(text->IsRichText());
            EXPECT_EQ(text->Url()->SourceType(), qoSrcUnknown);
        }
    }
    // A folder and an empty path are no files.
    EXPECT_EQ(modCreator::NewTextFromFile(dir.path(), 5, 5)->Width(), pw::makeRef<Text>()->Width());
    EXPECT_EQ(modCreator::NewTextFromFile({}, 5, 5)->GetText(), pw::makeRef<Text>()->GetText());
}

// Here the string is the content itself even when it is rich text, so the Url stays without a
// source, unlike rich text made from a file.
TEST(Constructors, TextFromString)
{
    const pw::Ref<Text> text = modCreator::NewTextFromString(QStringLiteral("{\\rtf1 a}"), true, 30, 20);
    EXPECT_EQ(text->GetText(), QStringLiteral("{\\rtf1 a}"));
    EXPECT_TRUE(text->IsRichText());
    EXPECT_EQ(text->Url()->SourceType(), qoSrcUnknown);
    EXPECT_EQ(rectOf(*text), (Rect{0, 0, 30, 20}));
}

TEST(Constructors, PictureFromFileMeasuresTheImageByItsRoute)
{
    QTemporaryDir dir;
    // The route follows the name alone, while the size follows the content. x.png.bak holds PNG
    // data but does not take the GDI+ route; jpeg-named.png holds a JPEG, takes it, and still
    // measures 12 by 6. Data that cannot be decoded gives a size of 0 by 0 but keeps its Url.
    const struct Case {
        const char* name;
        QByteArray bytes;
        bool gdiPlus;
        Rect rect;
    } cases[] = {
        {"X.PNG", imageBytes(21, 13, "PNG"), true, {0, 0, 21, 13}},
        {"x.png", imageBytes(7, 9, "PNG"), true, {0, 0, 7, 9}},
        {"x.png.bak", imageBytes(17, 5, "PNG"), false, {0, 0, 17, 5}},
        {"photo.jpg", imageBytes(33, 22, "JPEG"), false, {0, 0, 33, 22}},
        {"jpeg-named.png", imageBytes(12, 6, "JPEG"), true, {0, 0, 12, 6}},
        {"broken.png", "not an image", true, {0, 0, 0, 0}},
        {"broken.bmp", "not an image", false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = pkgtest::writeFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes);
        EXPECT_EQ(modCreator::loadsThroughGdiPlus(file), c.gdiPlus);
        const pw::Ref<Picture> picture = modCreator::NewPictureFromFile(file);
        EXPECT_EQ(rectOf(*picture), c.rect);
        EXPECT_EQ(picture->Url()->SourceType(), qoSrcFile);
        EXPECT_EQ(picture->Url()->value(), file);
        // The image is loaded only to be measured; the picture keeps the path and not the pixels.
        EXPECT_FALSE(picture->Image());
    }
    // The ending must be complete with its dot: a bare png and the shortened .pn are both refused.
    EXPECT_FALSE(modCreator::loadsThroughGdiPlus(QStringLiteral("png")));
    EXPECT_FALSE(modCreator::loadsThroughGdiPlus(QStringLiteral("a.pn")));
    // A missing file leaves the defaults, unlike a broken one, which still sets the Url.
    const pw::Ref<Picture> missing = modCreator::NewPictureFromFile(dir.filePath(QStringLiteral("none.png")));
    EXPECT_EQ(missing->Url()->SourceType(), pw::makeRef<Picture>()->Url()->SourceType());
    EXPECT_EQ(rectOf(*missing), rectOf(*pw::makeRef<Picture>()));
}

TEST(Constructors, PictureFromImage)
{
    const pw::Ref<pw::Picture> image = pw::Picture::fromImage(QImage(25, 15, QImage::Format_RGB32));
    const pw::Ref<Picture> held = modCreator::NewPictureFromImage(image);
    EXPECT_TRUE(held->Image() == image);
    EXPECT_EQ(rectOf(*held), (Rect{0, 0, 25, 15}));
    EXPECT_EQ(held->SourceWidth(), 25);
    EXPECT_EQ(held->Url()->SourceType(), qoSrcClipboard);

    // A picture object around a null image differs from no picture at all: it still marks the
    // source as the clipboard but leaves the size alone, while nullptr below changes neither.
    const pw::Ref<Picture> empty = modCreator::NewPictureFromImage(pw::Picture::fromImage(QImage()));
    EXPECT_EQ(rectOf(*empty), rectOf(*pw::makeRef<Picture>()));
    EXPECT_EQ(empty->Url()->SourceType(), qoSrcClipboard);

    const pw::Ref<Picture> none = modCreator::NewPictureFromImage(nullptr);
    EXPECT_FALSE(none->Image());
    EXPECT_EQ(none->Url()->SourceType(), pw::makeRef<Picture>()->Url()->SourceType());
}

TEST(Constructors, FramedKindsTakeTheGivenSize)
{
    EXPECT_EQ(rectOf(*modCreator::NewButton(80, 30)), (Rect{0, 0, 80, 30}));
    EXPECT_EQ(rectOf(*modCreator::NewHotArea(15, 25)), (Rect{0, 0, 15, 25}));
    // A new button answers true here without further calls.
    EXPECT_TRUE(modCreator::NewButton(1, 1)->IsChildrenAggregated());
}
