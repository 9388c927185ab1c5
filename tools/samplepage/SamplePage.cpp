#include "SamplePage.h"

#include "keelbase/core/Paths.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/Error.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace samplepage {

namespace {
using namespace sheetcraft;

constexpr int32_t kWidth = 800, kHeight = 600;
// Colours are 0x00BBGGRR.
constexpr int32_t kPageBack = 0xE8F0F8;
constexpr int32_t kTitleBack = 0x7A4A1F;
constexpr int32_t kKeyColour = 0xFF00FF;  // magenta: the PNG's keyed background

void save(const QImage& image, const QString& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 95) || !keelbase::paths::writeFileAtomically(path, bytes))
        pw::raise(pw::err::kPathFileAccess, QStringLiteral("samplepage"), path);
}

// A landscape: sky gradient, sun and hills.
QImage landscape()
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPoint(240, 60), 30, 30);
    p.setBrush(QColor(60, 140, 70));
    p.drawEllipse(QPoint(80, 260), 160, 90);
    p.setBrush(QColor(40, 110, 55));
    p.drawEllipse(QPoint(260, 270), 150, 80);
    return image;
}

// A round badge on a magenta ground that the page keys out.
QImage badge()
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 60, 40));
    p.drawEllipse(QPoint(80, 80), 70, 70);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPoint(80, 80), 35, 35);
    return image;
}

pw::Ref<Text> text(const QString& content, const QString& font, float size, QRect rect)
{
    auto t = pw::makeRef<Text>();
    t->LetText(content);
    t->Letfontname(font);
    t->LetSize(size);
    t->SetRect(rect.x(), rect.y(), rect.width(), rect.height());
    return t;
}

pw::Ref<Picture> picture(int32_t sourceType, const QString& value, QRect rect)
{
    auto p = pw::makeRef<Picture>();
    p->Url()->Init(sourceType, value);
    p->SetRect(rect.x(), rect.y(), rect.width(), rect.height());
    return p;
}

// A button of a caption on a grey face, following link.
pw::Ref<Button> button(const QString& caption, const pw::Ref<SuperLink>& link, QRect rect)
{
    auto b = pw::makeRef<Button>();
    b->SetRect(rect.x(), rect.y(), rect.width(), rect.height());
    b->LetBackColor(0xC0C0C0);
    b->SetSuperLink(link);
    auto face = text(caption, QStringLiteral("宋体"), 14, {0, 0, rect.width(), rect.height()});
    face->LetAlignment(1);
    face->LetLineAlignment(1);
    b->Children()->Add(face);
    return b;
}

// A page one link leads to: a title bar, a line of text and a button back
// along the reader's back list. Written as file.
void writeLinkedPage(const pw::Ref<DataProvider>& provider, const QString& file, const QString& guid,
                     const QString& caption, const QString& title, const QString& body, int32_t titleBack)
{
    const pw::Ref<Page> page = modCreator::NewPage(guid, caption, kWidth, kHeight, kPageBack);
    page->SetDataProvider(provider);
    page->Image()->LetBackColor(kPageBack);
    const pw::Ref<WsObjects> objects = page->Children();
    auto heading = text(title, QStringLiteral("宋体"), 24, {40, 24, 720, 56});
    heading->Letstyle(1);
    heading->LetForeColor(0xFFFFFF);
    heading->LetBackColor(titleBack);
    heading->LetAlignment(1);
    heading->LetLineAlignment(1);
    objects->Add(heading);
    auto lines = text(body, QStringLiteral("Arial"), 14, {40, 120, 720, 120});
    lines->LetForeColor(0x404040);
    lines->LetBackColor(0xFFFFFF);
    objects->Add(lines);
    objects->Add(button(QStringLiteral("返回 Back"), modCreator::NewSuperLink(qoSLAPrev, {}), {40, 280, 160, 48}));
    modCreator::writePageFile(file, page);
}
}  // namespace

QString writeSamplePage(const QString& root)
{
    // Paths under the users folder are stored relative to it.
    const pw::Ref<DataProvider> provider = uiStatic()->DataProvider();
    provider->LoadPath(root);
    const QString users = provider->UsersPath();
    if (!QDir().mkpath(users)) pw::raise(pw::err::kPathFileAccess, QStringLiteral("samplepage"), users);
    save(landscape(), users + QStringLiteral("landscape.jpg"), "JPG");
    save(badge(), users + QStringLiteral("badge.png"), "PNG");

    const pw::Ref<Page> page = modCreator::NewPage(QStringLiteral("{6A0D3E52-6B7C-4C1F-9E2A-5A0F1D7B3C11}"),
                                                   QStringLiteral("示例页面"), kWidth, kHeight, kPageBack);
    page->SetDataProvider(provider);
    page->Image()->LetBackColor(kPageBack);
    const pw::Ref<WsObjects> objects = page->Children();

    auto title = text(QStringLiteral("页面示例 · Pagewright sample"), QStringLiteral("宋体"), 24, {40, 24, 720, 56});
    title->Letstyle(1);
    title->LetForeColor(0xFFFFFF);
    title->LetBackColor(kTitleBack);
    title->LetAlignment(1);
    title->LetLineAlignment(1);
    objects->Add(title);

    auto rich = text(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green40\\blue40;}"
                                    "\\f0\\fs28 Rich text: \\b bold\\b0 , \\i italic\\i0 , \\cf1 red\\cf0 .\\par "
                                    "\\fs22 Drawn from its RTF content.}"),
                     QStringLiteral("Arial"), 12, {40, 100, 340, 120});
    rich->LetIsRichText(true);
    rich->LetBackColor(0xFFFFFF);
    objects->Add(rich);

    auto photo = picture(qoSrcFile, users + QStringLiteral("landscape.jpg"), {420, 100, 340, 220});
    photo->LetBorderWidth(2);
    photo->LetBorderColor(0x303030);
    objects->Add(photo);

    auto keyed = picture(qoSrcFile, users + QStringLiteral("badge.png"), {40, 240, 160, 160});
    keyed->LetClearMask(true);
    objects->Add(keyed);

    objects->Add(button(QStringLiteral("下一页 Next"),
                        modCreator::NewSuperLink(qoSLALaunchAFile, users + QString::fromLatin1(kNextPage)),
                        {230, 250, 160, 48}));

    auto group = pw::makeRef<Combination>();
    group->SetRect(420, 350, 200, 150);
    group->Children()->Add(picture(qoSrcFile, users + QStringLiteral("landscape.jpg"), {10, 10, 180, 130}));
    objects->Add(group);

    auto hot = pw::makeRef<HotArea>();
    hot->SetRect(640, 350, 120, 150);
    hot->SetSuperLink(modCreator::NewSuperLink(qoSLALaunchAFile, users + QString::fromLatin1(kMorePage)));
    objects->Add(hot);

    // A relative path that reading cannot place in the users folder stays
    // relative, so the picture shows the missing-picture mark.
    auto missing = picture(qoSrcFile, QStringLiteral("../missing/photo.jpg"), {230, 330, 160, 120});
    missing->LetBorderWidth(1);
    objects->Add(missing);

    // Plain text of two lines: a line break starts the second.
    auto lines = text(QStringLiteral("两行 · two lines\r\n第二行 · line two"), QStringLiteral("Arial"), 12,
                      {40, 420, 180, 60});
    lines->LetForeColor(0x603010);
    lines->LetBackColor(0xFFFFFF);
    objects->Add(lines);

    auto note = text(QStringLiteral("热区在右侧 · a hot area lies to the right"), QStringLiteral("Arial"), 11,
                     {40, 520, 720, 40});
    note->LetForeColor(0x404040);
    objects->Add(note);

    // The pages the links lead to, in the users folder beside the pictures.
    // The program opens a page captioned "首页" (a home page) with its bars
    // transition, so the button's page is one.
    writeLinkedPage(provider, users + QString::fromLatin1(kNextPage),
                    QStringLiteral("{6A0D3E52-6B7C-4C1F-9E2A-5A0F1D7B3C12}"), QString::fromUtf8(kNextCaption),
                    QStringLiteral("第二页 · the button's page"),
                    QStringLiteral("到达此页时播放了过渡效果。\r\nReached by the button \"下一页 Next\", with a transition. "
                                   "\"返回 Back\" goes back along the back list."),
                    0x2F6A1F);
    writeLinkedPage(provider, users + QString::fromLatin1(kMorePage),
                    QStringLiteral("{6A0D3E52-6B7C-4C1F-9E2A-5A0F1D7B3C13}"), QString::fromUtf8(kMoreCaption),
                    QStringLiteral("第三页 · the hot area's page"),
                    QStringLiteral("由热区链接到此页。\r\nReached by the hot area at the right of the sample page. "
                                   "\"返回 Back\" goes back along the back list."),
                    0x1F4A7A);

    const QString file = QDir(root).filePath(QString::fromLatin1(kPageFile));
    modCreator::writePageFile(file, page);
    return file;
}

}  // namespace samplepage
