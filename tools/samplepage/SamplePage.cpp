#include "SamplePage.h"

#include "SampleMedia.h"
#include "SwfMovie.h"

#include "keelbase/core/Paths.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Global.h"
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
#include <QStringList>

#include <cmath>
#include <iterator>

namespace samplepage {

namespace {
using namespace sheetcraft;

constexpr int32_t kWidth = 800, kHeight = 600;
// Colours are 0x00BBGGRR.
constexpr int32_t kPageBack = 0xE8F0F8;
constexpr int32_t kTitleBack = 0x7A4A1F;
constexpr int32_t kKeyColour = 0xFF00FF;  // magenta: the PNG's keyed background

void save(const QByteArray& bytes, const QString& path)
{
    if (bytes.isEmpty() || !keelbase::paths::writeFileAtomically(path, bytes))
        pw::raise(pw::err::kPathFileAccess, QStringLiteral("samplepage"), path);
}

void save(const QImage& image, const QString& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    save(bytes, path);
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

// A page one link leads to: a title bar, a few lines of text and a button
// back along the reader's back list at its foot.
pw::Ref<Page> linkedPage(const pw::Ref<DataProvider>& provider, const QString& guid, const QString& caption,
                         const QString& title, const QString& body, int32_t titleBack)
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
    auto lines = text(body, QStringLiteral("Arial"), 14, {40, 92, 720, 72});
    lines->LetForeColor(0x404040);
    lines->LetBackColor(0xFFFFFF);
    objects->Add(lines);
    objects->Add(button(QStringLiteral("返回 Back"), modCreator::NewSuperLink(qoSLAPrev, {}), {40, 536, 160, 48}));
    return page;
}

template <class T>
pw::Ref<T> placed(pw::Ref<T> object, QRect rect)
{
    object->SetRect(rect.x(), rect.y(), rect.width(), rect.height());
    return object;
}

pw::Ref<WsPlayer> player(int32_t kind, const QString& file, QRect rect)
{
    auto p = modCreator::NewWsPlayer(rect.width(), rect.height());
    p->Init(kind, file);
    return placed(p, rect);
}

// A hosted control of that class with its name and text.
pw::Ref<WsControl> hosted(const char* progId, const QString& name, const QString& content, QPoint at)
{
    auto control = pw::makeRef<Global>()->NewWsControlFromVBProgID(QString::fromLatin1(progId), -1, -1);
    control->LetControlName(name);
    pw::invoke(control->Mock()->Object(), QStringLiteral("Text"), pw::kPropertyLet, {pw::Variant(content)});
    return placed(control, {at, QSize(control->Width(), control->Height())});
}

// A hosted combo box showing the first of the entries its list drops down.
pw::Ref<WsControl> comboBox(const QString& name, const QStringList& entries, QPoint at)
{
    auto control = hosted("VB.ComboBox", name, entries.value(0), at);
    pw::invoke(control->Mock()->Object(), QStringLiteral("List"), pw::kPropertyLet,
               {pw::Variant(entries.join(u'|'))});
    return control;
}

// The GIF's frames: a ball going round on a ground whose hue turns, and the
// frame's number; flat colours only, so that one table holds them all.
std::vector<QImage> gifFrames()
{
    constexpr int kFrames = 12;
    std::vector<QImage> frames;
    QFont font(QStringLiteral("Arial"), 28, QFont::Bold);
    font.setStyleStrategy(QFont::NoAntialias);
    for (int i = 0; i < kFrames; ++i) {
        QImage image(240, 180, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 360 / kFrames, 160, 230));
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const double angle = 2 * M_PI * i / kFrames;
        p.drawEllipse(QPointF(120 + 70 * std::cos(angle), 90 + 55 * std::sin(angle)), 22, 22);
        p.setPen(Qt::black);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
        frames.push_back(image);
    }
    return frames;
}

// The video's frames: a red square crossing a blue-to-green ground.
std::vector<QImage> videoFrames(int count)
{
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient ground(0, 0, 320, 240);
        ground.setColorAt(0, QColor(40, 80, 200));
        ground.setColorAt(1, QColor(40, 180, 90));
        p.fillRect(image.rect(), ground);
        p.fillRect(QRect(20 + i * 240 / count, 80, 80, 80), QColor(220, 40, 40));
        frames.push_back(image);
    }
    return frames;
}

// The sound's frames: its waveform, light on dark, with a mark where the
// sound stands at each frame.
std::vector<QImage> soundFrames(const std::vector<int16_t>& samples, int count)
{
    QImage wave(320, 240, QImage::Format_RGB32);
    wave.fill(QColor(30, 30, 60));
    {
        QPainter p(&wave);
        p.setPen(QColor(120, 200, 255));
        const size_t perColumn = std::max<size_t>(1, samples.size() / 320);
        for (int x = 0; x < 320; ++x) {
            int peak = 0;
            for (size_t i = size_t(x) * perColumn; i < std::min(samples.size(), size_t(x + 1) * perColumn); ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
            const int half = peak * 100 / 32768;
            p.drawLine(x, 120 - half, x, 120 + half);
        }
    }
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage image = wave;
        QPainter p(&image);
        p.fillRect(QRect(i * 320 / count, 0, 3, 240), QColor(250, 210, 60));
        frames.push_back(image);
    }
    return frames;
}

// A document page: a coloured band with a heading over white, and lines.
QImage documentPage(const QString& heading, const QColor& band)
{
    QImage image(794, 559, QImage::Format_RGB32);  // A5 landscape at 96 dots an inch
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, image.width(), 140, band);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Arial"), 32, QFont::Bold));
    p.drawText(QRect(40, 0, 714, 140), Qt::AlignVCenter, heading);
    p.setPen(QColor(60, 60, 60));
    p.setFont(QFont(QStringLiteral("Arial"), 16));
    for (int line = 0; line < 8; ++line)
        p.drawText(40, 200 + line * 40, QStringLiteral("Line %1 of a page the sample set generated.").arg(line + 1));
    return image;
}

// The media and the pages the sample's links lead to, in the users folder.
void writeLinkedPages(const pw::Ref<DataProvider>& provider, const QString& users)
{
    constexpr int kRate = 22050, kFps = 10;
    // C major up and down, a quarter of a second a note.
    const std::vector<int16_t> notes = tune({261.6, 329.6, 392.0, 523.3, 392.0, 329.6, 261.6, 196.0}, 250, kRate);
    save(animatedGif(gifFrames(), 25), users + QStringLiteral("animation.gif"));
    save(wav(notes, kRate), users + QString::fromLatin1(kTuneFile));
    save(mjpegAvi(videoFrames(20), kFps, notes, kRate), users + QStringLiteral("clip.avi"));
    save(mjpegAvi(soundFrames(notes, 20), kFps, notes, kRate), users + QStringLiteral("tune.avi"));
    save(pdf({documentPage(QStringLiteral("Pagewright 示例文档"), QColor(0x1F, 0x4A, 0x7A)),
              documentPage(QStringLiteral("Page two · 第二页"), QColor(0x7A, 0x1F, 0x4A))}),
         users + QStringLiteral("document.pdf"));
    swfgen::Movie movie;
    movie.size = {400, 300};
    movie.frameRate = 2;
    save(swfgen::write(movie), users + QStringLiteral("movie.swf"));
    save(flatPresentation({QStringLiteral("第一张 · Slide one"), QStringLiteral("第二张 · Slide two"),
                           QStringLiteral("第三张 · Slide three")},
                          {QStringLiteral("#1f4a7a"), QStringLiteral("#2f6a1f"), QStringLiteral("#7a1f4a")}),
         users + QStringLiteral("slides.fodp"));

    const auto slides = placed(modCreator::NewPPT(480, 360), {160, 170, 480, 360});
    slides->Url()->SetValue(qoSrcFile, users + QStringLiteral("slides.fodp"));
    slides->LetPlayMode(qoPPTPModeAutomatic);
    slides->LetSlideIDsToDisplay(QStringLiteral("256,257,258"));
    slides->LetPlayTimePerPage(2);

    const auto label = [](const QString& content, int top) {
        auto t = text(content, QStringLiteral("宋体"), 14, {160, top, 140, 30});
        t->LetLineAlignment(1);
        return t;
    };
    const struct {
        const char* file;
        int guid;  // the last two digits of the page's GUID
        const char* caption;
        const char* title;
        const char* body;
        int32_t titleBack;
        std::vector<pw::Ref<IWSObject>> objects;
    } pages[] = {
        // The program opens a page captioned "首页" (a home page) with its
        // bars transition, so the button's page is one.
        {kNextPage, 0x12, kNextCaption, "第二页 · the button's page",
         "到达此页时播放了过渡效果。\r\nReached by the button \"下一页 Next\" or \"过渡\", with a transition. "
         "\"返回 Back\" goes back along the back list.",
         0x2F6A1F, {}},
        {kMorePage, 0x13, kMoreCaption, "第三页 · the hot area's page",
         "由热区链接到此页。\r\nReached by the hot area at the right of the sample page. \"返回 Back\" goes back "
         "along the back list.",
         0x1F4A7A, {}},
        {"animation.pg", 0x14, "GIF动画", "GIF动画 · a GIF animation",
         "一幅动画 GIF，在页面上循环播放。\r\nAn animated GIF the generator drew, playing in a loop.", 0x7A4A1F,
         {player(qoIWSPGif, users + QStringLiteral("animation.gif"), {280, 200, 240, 180})}},
        {"slides.pg", 0x15, "幻灯片", "幻灯片 · a slide show",
         "三张幻灯片，每两秒自动换一张（第一次打开时转换需要几秒）。\r\nThree slides of a presentation, one every two "
         "seconds (made ready by LibreOffice first, a few seconds); a click shows the next one.",
         0x1F4A7A, {slides}},
        {"video.pg", 0x16, "视频", "视频 · a video",
         "一段带声音的短视频。\r\nA short video with its sound track, played where it lies.", 0x2F6A1F,
         {player(qoIWSPVideo, users + QStringLiteral("clip.avi"), {240, 180, 320, 240})}},
        {"sound.pg", 0x17, "声音", "声音 · a sound",
         "一段乐曲，打开此页时播放；黄线跟着声音走。\r\nA tune, played as the page opens; the yellow mark follows "
         "it along its waveform.",
         0x4A1F7A, {player(qoIWSPVideo, users + QStringLiteral("tune.avi"), {240, 180, 320, 240})}},
        {"document.pg", 0x18, "文档", "文档 · a document",
         "一份 PDF 文档，可以滚动。\r\nA PDF document of two pages; scroll to see the second.", 0x1F6A6A,
         {player(qoIWSPPdf, users + QStringLiteral("document.pdf"), {160, 170, 480, 340})}},
        {"controls.pg", 0x19, "表单控件", "表单控件 · form controls",
         "文本框和组合框是真正的控件：可以输入文字。\r\nA text box and a combo box: real controls to type into.",
         0x6A4A1F,
         {label(QStringLiteral("城市 City"), 200),
          hosted("VB.TextBox", QStringLiteral("txtCity"), QStringLiteral("北京 Beijing"), {300, 200}),
          label(QStringLiteral("类别 Kind"), 260),
          comboBox(QStringLiteral("cboKind"),
                   {QStringLiteral("旅游 Travel"), QStringLiteral("美食 Food"), QStringLiteral("购物 Shopping"),
                    QStringLiteral("住宿 Hotels")},
                   {300, 260})}},
        {"music.pg", 0x1A, "背景音乐", "背景音乐 · background music",
         "在“视图”菜单中点“背景音乐”，双击列表中的 tune.wav 播放。\r\nThe view menu's \"背景音乐\" opens the music "
         "box; double-click tune.wav in its list to play it while you read the pages.",
         0x7A1F4A, {}},
        {"flash.pg", 0x1B, "Flash", "Flash · a Flash movie",
         "一段 Flash 动画：每半秒换一种颜色。\r\nA Flash movie: a colour every half second.", 0x1F1F7A,
         {player(qoIWSPFlash, users + QStringLiteral("movie.swf"), {200, 170, 400, 300})}},
    };
    for (const auto& p : pages) {
        const pw::Ref<Page> page =
            linkedPage(provider, QStringLiteral("{6A0D3E52-6B7C-4C1F-9E2A-5A0F1D7B3C%1}").arg(p.guid, 2, 16).toUpper(),
                       QString::fromUtf8(p.caption), QString::fromUtf8(p.title), QString::fromUtf8(p.body), p.titleBack);
        for (const auto& o : p.objects) page->Children()->Add(o);
        modCreator::writePageFile(users + QString::fromLatin1(p.file), page);
    }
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

    auto note = text(QStringLiteral("热区在右侧 · a hot area lies to the right;  下面是各种播放器 · the players below"),
                     QStringLiteral("Arial"), 11, {40, 520, 720, 30});
    note->LetForeColor(0x404040);
    objects->Add(note);

    // The tour's buttons along the foot.
    constexpr int kStops = int(std::size(kTour)), kGap = 4, kStopWidth = (720 - (kStops - 1) * kGap) / kStops;
    for (int i = 0; i < kStops; ++i)
        objects->Add(button(QString::fromUtf8(kTour[i].button),
                            modCreator::NewSuperLink(qoSLALaunchAFile, users + QString::fromLatin1(kTour[i].file)),
                            {40 + i * (kStopWidth + kGap), 556, kStopWidth, 32}));

    writeLinkedPages(provider, users);

    const QString file = QDir(root).filePath(QString::fromLatin1(kPageFile));
    modCreator::writePageFile(file, page);
    return file;
}

}  // namespace samplepage
