/*
 * Builder functions return ready-made pages. They fill each page's child list through text and
 * frame, which derive an object's GUID from its name instead of generating one. Paths are taken
 * from usersPath while a builder runs, so a ScopedRoot has to be alive before the first builder is
 * called. The fixtures table pairs four of the builders with file names, and writeFixtures runs
 * them one after another and writes the results. The damaged, unnormalised and long-text pages
 * stand outside that table and are called by name.
 */
#pragma once
// Fixture pages: made in memory with every kind that exists and written
// with the page-file writer. Paths inside them lie under the process-wide
// provider's root, which a ScopedRoot sets for the test.

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/snapshots/MockActiveX.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <functional>
#include <vector>

namespace pagefix {

using namespace sheetcraft;

// Points the process-wide provider at root for the scope.
class ScopedRoot {
public:
    // The old root is read in the initialiser list, before the body loads the new one; the other
    // way round the destructor would restore the test's own root. Only the path is remembered:
    // LoadPath also puts the provider into file mode and closes an opened storage, and neither is
    // undone.
    explicit ScopedRoot(const QString& root) : old_(uiStatic()->DataProvider()->DefaultPath())
    {
        uiStatic()->DataProvider()->LoadPath(root);
    }
    ~ScopedRoot() { uiStatic()->DataProvider()->LoadPath(old_); }
    // A copy would load the old root a second time when it died, possibly in the middle of another
    // scope.
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;

private:
    // The path exactly as it was loaded, with or without a trailing slash; empty if no root had
    // been set, and loading that empties the folder paths again.
    QString old_;
};

// Asked afresh on each call, so it follows the current root. The result ends in a slash (root
// /srv/data gives /srv/data/Users/), which is why callers append a relative name directly.
inline QString usersPath() { return uiStatic()->DataProvider()->UsersPath(); }

// The name also makes the GUID, so "title" becomes {T-title}; two texts of one name on a page
// would share a GUID.
inline pw::Ref<Text> text(const QString& name, const QString& content, int32_t l, int32_t t, int32_t w, int32_t h)
{
    auto o = modCreator::NewTextFromString(content, false, w, h);
    o->LetName(name);
    o->LetGUID(QStringLiteral("{T-%1}").arg(name));
    o->SetRect(l, t, w, h);
    return o;
}

// Gives an object that is already made its name, GUID and rectangle. The O prefix keeps its GUID
// apart from that of a text with the same name: {O-photo} against {T-photo}.
inline void frame(IWSObject& o, const QString& name, int32_t l, int32_t t, int32_t w, int32_t h)
{
    o.LetName(name);
    o.LetGUID(QStringLiteral("{O-%1}").arg(name));
    o.SetRect(l, t, w, h);
}

// A small page: a text, a picture, a button with a caption, a group and a
// hot area with a link. Its picture names a file under the users folder.
inline pw::Ref<Page> smallPage()
{
    auto page = modCreator::NewPage(QStringLiteral("{5A11-PAGE}"), QStringLiteral("Small"), 320, 240, 0xFFFFFF);
    // NewPage has already made the background picture; a fixed GUID replaces the one it came with,
    // so it does not differ from run to run.
    page->Image()->LetGUID(QStringLiteral("{O-background}"));
    auto children = page->Children();
    children->Add(text(QStringLiteral("title"), QStringLiteral("Hello"), 10, 10, 200, 30));
    auto picture = modCreator::NewPictureFromFile({});
    frame(*picture, QStringLiteral("photo"), 10, 50, 64, 48);
    // The location is set on the Url after the picture is made with no file. It is absolute here,
    // and the part above the users folder is dropped when the page is serialised with its
    // provider.
    picture->Url()->SetValue(qoSrcFile, usersPath() + QStringLiteral("img/a.png"));
    children->Add(picture);
    auto button = modCreator::NewButton(80, 30);
    frame(*button, QStringLiteral("go"), 10, 120, 80, 30);
    // The caption starts at 0, 0 and has the button's full 80 by 30; it does not repeat the
    // button's own 10, 120.
    button->Children()->Add(text(QStringLiteral("caption"), QStringLiteral("Go"), 0, 0, 80, 30));
    children->Add(button);
    auto group = pw::makeRef<Combination>();
    frame(*group, QStringLiteral("group"), 100, 120, 50, 50);
    // The group gets this text but no children, so the page also covers a group whose child list
    // is empty.
    group->LetTemplete(QStringLiteral("tpl"));
    children->Add(group);
    auto hot = modCreator::NewHotArea(40, 40);
    frame(*hot, QStringLiteral("hot"), 200, 120, 40, 40);
    hot->SetSuperLink(modCreator::NewSuperLink(qoSLANewPage, usersPath() + QStringLiteral("next.pg")));
    children->Add(hot);
    return page;
}

// Every kind with fields away from their defaults, groups nested two deep
// and a button holding a text and a picture.
inline pw::Ref<Page> everyKindPage()
{
    // The caption mixes Chinese characters with double quotes, and the three bytes of the colour
    // differ, so a swapped channel would show.
    auto page =
        modCreator::NewPage(QStringLiteral("{EVERY-KIND}"), QStringLiteral("每一种 \"kind\""), 800, 600, 0x102030);
    page->LetMemo(QStringLiteral("memo\twith tab"));
    // Both flags read as true when a page's record lacks them, so false is the value that shows
    // whether they were really stored.
    page->LetIsHighQuality(false);
    page->LetCanEdit(false);
    auto title = text(QStringLiteral("title"), QStringLiteral("第一行\r\n第二行"), 1, 2, 300, 40);
    title->Letfontname(QStringLiteral("宋体"));
    // A half size would be lost if it were stored as a whole number, and 10.5 is exact in binary,
    // so it can be compared for equality after a read.
    title->LetSize(10.5f);
    title->Letstyle(3);
    title->LetForeColor(0x0000FF);
    title->LetAlignment(1);
    title->LetLineAlignment(2);
    title->LetIsTag(true);
    title->LetBackColor(0x00FF00);
    // The two transparencies, 128 here and 64 for the border, differ so that an exchange of the
    // fields would be noticed.
    title->LetBackTransparency(128);
    title->LetBorderColor(0x123456);
    title->LetBorderTransparency(64);
    title->LetBorderWidth(2);
    title->LetBorderStyle(3);
    title->LetLockMode(5);
    title->LetTagLockMode(1);
    title->SetSuperLink(modCreator::NewSuperLink(qoSLALaunchAFile, usersPath() + QStringLiteral("doc/readme.txt")));
    page->Children()->Add(title);

    auto picture = modCreator::NewPictureFromFile({});
    frame(*picture, QStringLiteral("photo"), 5, 60, 128, 96);
    picture->Url()->SetValue(qoSrcFile, usersPath() + QStringLiteral("img/photo.jpg"));
    picture->LetLayoutMode(qoPicLModeNormal);
    picture->LetClearMask(false);
    picture->LetBorderWidth(1);
    page->Children()->Add(picture);

    auto button = modCreator::NewButton(90, 32);
    frame(*button, QStringLiteral("button"), 300, 300, 90, 32);
    button->Children()->Add(text(QStringLiteral("label"), QStringLiteral("OK"), 0, 0, 90, 32));
    auto icon = modCreator::NewPictureFromFile({});
    frame(*icon, QStringLiteral("icon"), 2, 2, 16, 16);
    button->Children()->Add(icon);
    // This link has an action but an empty target, unlike the file and page links elsewhere on the
    // page.
    button->SetSuperLink(modCreator::NewSuperLink(qoSLAClose, {}));
    page->Children()->Add(button);

    auto outer = pw::makeRef<Combination>();
    frame(*outer, QStringLiteral("outer"), 400, 10, 300, 200);
    auto inner = pw::makeRef<Combination>();
    frame(*inner, QStringLiteral("inner"), 10, 10, 100, 100);
    inner->LetTemplete(QStringLiteral("{TEMPLATE}"));
    // The deepest text sits three lists below the page's own: page, outer, inner, text.
    inner->Children()->Add(text(QStringLiteral("deep"), QStringLiteral("deep text"), 1, 1, 50, 20));
    // This area is left without a link, while the one added straight to the page has one, so both
    // cases are stored.
    auto area = modCreator::NewHotArea(20, 20);
    frame(*area, QStringLiteral("deeparea"), 60, 60, 20, 20);
    inner->Children()->Add(area);
    outer->Children()->Add(inner);
    page->Children()->Add(outer);

    auto hot = modCreator::NewHotArea(50, 50);
    frame(*hot, QStringLiteral("hot"), 700, 500, 50, 50);
    hot->SetSuperLink(modCreator::NewSuperLink(qoSLANewPage, usersPath() + QStringLiteral("pages/next.pg")));
    page->Children()->Add(hot);
    return page;
}

// An object whose location, link and child list are present but cannot be
// read: a text, a Url where a link belongs, and a number.
class DamagedObject : public WsObjectCore {
public:
    // The base class is not called, so these four records are all the object writes. Record 0 is
    // ordinary text with fields split by bars; the damage lies in records 1 to 3.
    void WriteProperties(pw::Ref<pw::IProperties>& op) override
    {
        op->WriteProperty(QStringLiteral("0"),
                          pw::Variant(QStringLiteral("{D-1}|damaged|0|-1|0|16711680|255|0|0|1|2|3|4||0|7|1|1|1")));
        op->WriteProperty(QStringLiteral("1"), pw::Variant(QStringLiteral("not a location")));
        // A Url is a readable object of a known class, so reading fails on its type and not on its
        // bytes.
        op->WriteProperty(QStringLiteral("2"), pw::Variant(pw::makeRef<sheetcraft::Url>()));
        op->WriteProperty(QStringLiteral("3"), pw::Variant(int32_t(5)));
    }
};

// The small page with a damaged object last.
inline pw::Ref<Page> damagedPage()
{
    // The five objects of the small page come first and the damaged one has index 5, so a reader
    // that gives up early can be told from one that loses only the last object.
    auto page = smallPage();
    page->Children()->Add(pw::makeRef<DamagedObject>());
    return page;
}

// A page whose locations and rich-text path are stored relative, in forms
// other than the cleaned one; the writer stores relative values as they are.
inline pw::Ref<Page> unnormalisedPathsPage()
{
    auto page = smallPage();
    // In order: a forward slash, a step up to the parent, a leading dot, a trailing separator and
    // a doubled one. Each pair of backslashes in the source is one in the value.
    const QString values[] = {"sub/x.png", "sub\\..\\x.png", ".\\x.png", "trailing\\", "docs\\\\a.png"};
    int n = 0;
    for (const QString& value : values) {
        auto picture = modCreator::NewPictureFromFile({});
        frame(*picture, QStringLiteral("p%1").arg(n++), 0, 0, 10, 10);
        // The call above has already raised n, so the first value sees n = 1 and gets qoSrcFile,
        // the second sees 2 and gets qoSrcAutoFile, and so on in turn.
        picture->Url()->SetValue(n % 2 ? qoSrcFile : qoSrcAutoFile, value);
        page->Children()->Add(picture);
    }
    // Once the rich-text flag is set below, the content counts as the path of a file and not as
    // words to show.
    auto rich = text(QStringLiteral("rich"), QStringLiteral("docs\\\\a.rtf"), 0, 0, 10, 10);
    rich->LetIsRichText(true);
    page->Children()->Add(rich);
    auto linked = modCreator::NewHotArea(5, 5);
    frame(*linked, QStringLiteral("linked"), 0, 0, 5, 5);
    linked->SetSuperLink(modCreator::NewSuperLink(qoSLANewPage, QStringLiteral("pages/./next.pg")));
    page->Children()->Add(linked);
    return page;
}

// Encodes a plain red picture in memory. The format has no alpha channel, as JPEG stores none, and
// bytes is declared before the buffer that writes into it, so it outlives the buffer.
inline QByteArray jpegBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Gives an empty array when the serializer returns something other than bytes. Two failures
// therefore compare equal, so a test that relies on equality needs to know that one side is not
// empty.
template <class T>
QByteArray serialized(const pw::Ref<T>& page)
{
    pw::Variant v = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(pw::Ref<pw::Object>(page));
    return v.isByteArray() ? v.toBytes() : QByteArray();
}

// A group holding a text long enough that the writer keeps it apart from
// the bytes around it, with characters of every width.
inline pw::Ref<Page> longTextPage()
{
    auto page = modCreator::NewPage(QStringLiteral("{LONG-TEXT}"), QStringLiteral("long"), 640, 480, 0xFFFFFF);
    page->Image()->LetGUID(QStringLiteral("{O-background}"));
    // Each added line is 15 UTF-16 units, the last character taking two, so the loop stops after
    // 4667 lines at 70005 units. Whole lines are added, so no surrogate pair is cut.
    QString body;
    while (body.size() < 70000) body += QStringLiteral("line \u6587\u5B57 \u20AC\u00FF \U0001F600\r\n");
    auto group = pw::makeRef<Combination>();
    frame(*group, QStringLiteral("group"), 0, 0, 640, 480);
    group->Children()->Add(text(QStringLiteral("body"), body, 10, 10, 600, 400));
    page->Children()->Add(group);
    return page;
}

// The media kinds: a player of each kind code (a Flash movie on an
// animation layer) and a slide show of two slides, one hidden.
inline pw::Ref<Page> mediaPage()
{
    auto page = modCreator::NewPage(QStringLiteral("{MEDIA}"), QStringLiteral("media"), 640, 480, 0xFFFFFF);
    page->Image()->LetGUID(QStringLiteral("{O-background}"));
    // Automatic painting reads as true when it is not stored, so false proves that the record is
    // kept.
    page->LetCanAutoPaint(false);
    struct Player {
        int32_t kind;
        const char* name;
        const char* file;
        int32_t animationMode;
    };
    const Player players[] = {
        {qoIWSPGif, "gif", "media/a.gif", -1},   {qoIWSPWord, "word", "media/a.doc", -1},
        {qoIWSPExcel, "sheet", "media/a.xls", -1}, {qoIWSPPdf, "pdf", "media/a.pdf", -1},
        {qoIWSPHtml, "web", "media/a.htm", -1},   {qoIWSPFlash, "flash", "media/a.swf", 1},
        {qoIWSPVideo, "video", "media/a.avi", -1},
    };
    int32_t top = 0;
    for (const Player& p : players) {
        auto o = modCreator::NewWsPlayer(100, 50);
        o->Init(p.kind, usersPath() + QString::fromLatin1(p.file));
        o->LetAnimationMode(p.animationMode);
        frame(*o, QString::fromLatin1(p.name), 10, top, 100, 50);
        page->Children()->Add(o);
        // Players are 50 high with a gap of 10: the seven tops run from 0 to 360 and the last ends
        // at 410, inside the page's 480.
        top += 60;
    }
    auto show = modCreator::NewPPTFromFile(usersPath() + QStringLiteral("media/talk.ppt"), 280, 260);
    frame(*show, QStringLiteral("show"), 300, 10, 280, 260);
    show->LetSlideIds(QStringLiteral("11,12"));
    show->LetSlideIDsToDisplay(QStringLiteral("11"));
    show->ImageList()->Add(11, QStringLiteral("{S11}.jpg"), QStringLiteral("{S11s}.jpg"));
    show->ImageList()->Add(12, QStringLiteral("{S12}.jpg"), QStringLiteral("{S12s}.jpg"));
    // The 1 is a position in the list, not a slide id: it means slide 12, in agreement with the
    // ids to display, which name only 11.
    show->ImageList()->SetVisible(1, false);
    page->Children()->Add(show);
    return page;
}

// A hosted control of each snapshot class, named and set a little.
inline pw::Ref<Page> hostedControlsPage()
{
    auto page = modCreator::NewPage(QStringLiteral("{HOSTED}"), QStringLiteral("hosted"), 640, 480, 0xFFFFFF);
    page->Image()->LetGUID(QStringLiteral("{O-background}"));
    const char* progIds[] = {"VB.TextBox",  "VB.ComboBox",    "VB.ListBox",    "VB.CommandButton",
                             "VB.CheckBox", "VB.OptionButton", "VB.PictureBox"};
    int32_t top = 0;
    for (const char* progId : progIds) {
        // With -1 for both sizes the control settles its own, which is why SetRect below reads
        // Width and Height back from it.
        const pw::Ref<WsControl> control =
            pw::makeRef<Global>()->NewWsControlFromVBProgID(QString::fromLatin1(progId), -1, -1);
        // Dropping the three characters of "VB." and lowering the case turns VB.TextBox into
        // textbox.
        const QString name = QString::fromLatin1(progId).mid(3).toLower();
        control->LetControlName(name);
        control->LetGUID(QStringLiteral("{O-%1}").arg(name));
        control->SetRect(10, top, control->Width(), control->Height());
        // Uses top before it moves on, giving a value from 0 to 2 that depends on the heights of
        // the controls above; the first gets 0.
        control->LetIMEMode(top % 3);
        top += control->Height() + 5;
        page->Children()->Add(control);
    }
    // A component snapshot as the component-choice dialog makes it before parsing.
    const pw::Ref<WsControl> component = pw::makeRef<Global>()->NewWsControlFromMockActiveX(
        pw::Variant(pw::Ref<pw::Object>(pw::makeRef<Global>()->NewMockActiveX())), -1, -1);
    component->LetControlName(QStringLiteral("component"));
    component->LetGUID(QStringLiteral("{O-component}"));
    component->SetRect(300, 0, 200, 150);
    page->Children()->Add(component);
    return page;
}

struct Fixture {
    const char* name;
    // Held as a function so that the page is built when it is written, under the root set at that
    // moment, and not when the table is made.
    std::function<pw::Ref<Page>()> make;
    bool withThumbnail;
};

// A new row here is enough for writeFixtures to write another page; the order of rows is the order
// of the returned names.
inline std::vector<Fixture> fixtures()
{
    return {{"small.pg", smallPage, false},
            {"every-kind.pg", everyKindPage, true},
            {"media.pg", mediaPage, false},
            {"hosted-controls.pg", hostedControlsPage, false}};
}

// Writes every fixture into folder; the names written.
inline QStringList writeFixtures(const QString& folder)
{
    QStringList written;
    for (const Fixture& f : fixtures()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(f.name));
        // Without the flag the writer receives an empty optional, meaning no thumbnail, which is
        // different from a thumbnail of no bytes.
        modCreator::writePageFile(path, f.make(), f.withThumbnail ? std::optional(jpegBytes(100, 100)) : std::nullopt);
        written << path;
    }
    return written;
}

}  // namespace pagefix
