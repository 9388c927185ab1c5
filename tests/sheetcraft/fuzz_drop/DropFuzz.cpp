#include "DropFuzz.h"

#include "DesignerPages.h"
#include "MessageDriver.h"
#include "TestHost.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/DragData.h"
#include "platform/Error.h"
#include "platform/SystemClipboard.h"
#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QWidget>

namespace dropfuzz {

namespace {

const char* const kTypes[] = {"text/uri-list", "text/plain", "text/rtf", "image/png", "image/bmp",
                              "application/x-dropfuzzexplorer"};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));
constexpr int kRegisteredType = 5;

// Window points: the page, text A, text B inside group G, the root, the PDF
// player, the slide show, and each of those two at its edge.
constexpr int32_t kDropPoints[][2] = {{25 + 250, 25 + 150}, {25 + 15, 25 + 15}, {25 + 75, 25 + 75}, {5, 5},
                                      {25 + 230, 25 + 25},  {25 + 230, 25 + 90}, {25 + 180, 25 + 5},
                                      {25 + 279, 25 + 119}};

struct DropReader {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    QByteArray bytes()
    {
        const size_t wanted = (size_t(byte()) << 8) | byte();
        const size_t n = std::min(wanted, size - at);
        QByteArray out(reinterpret_cast<const char*>(data + at), qsizetype(n));
        at += n;
        return out;
    }
};

QByteArray dropRecord(int type, const QByteArray& bytes)
{
    QByteArray out;
    out += char(type);
    out += char((bytes.size() >> 8) & 0xFF);
    out += char(bytes.size() & 0xFF);
    return out + bytes.left(0xFFFF);
}

QByteArray dropUtf16(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QByteArray dropImageBytes()
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

Outcome run(const uint8_t* data, size_t size)
{
    using namespace sheetcraft;
    Outcome outcome;
    DropReader in{data, size};
    const uint8_t pointByte = in.byte();
    static const bool started = paintwell::mGDIPlus::StartGdiPlus();
    (void)started;
    testsupport::MessageDriver driver;
    // A page window's picture box that takes drops, as the program's.
    const auto window = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), QSize(400, 300));
    window->show();
    const auto box = pw::makeRef<pw::controls::PictureBox>(window, QStringLiteral("picRoot"));
    box->LetOLEDropMode(1);
    const auto host = pw::makeRef<designertest::TestHost>(window);
    host->setObject(box);
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, pw::makeRef<UnDoReDoList>()));
    ui->RegisterUserDefinedOleFormat(int16_t(pw::clipboard::registerFormat(QStringLiteral("DropFuzzExplorer"))));
    auto page = designertest::emptyPage(QStringLiteral("F"), 300, 200);
    page->Children()->Add(designertest::textObject("A", 10, 10, 40, 20));
    auto group = designertest::groupObject("G", 60, 40, 100, 80);
    group->Children()->Add(designertest::textObject("B", 5, 5, 50, 30));
    page->Children()->Add(group);
    auto pdf = modCreator::NewWsPlayer(100, 60);
    pdf->Init(qoIWSPPdf, QStringLiteral("/no/such/a.pdf"));
    page->Children()->Add(designertest::placed(pdf, QStringLiteral("P"), 180, 5, 100, 40));
    auto show = modCreator::NewPPTFromFile(QStringLiteral("/no/such/a.ppt"), 100, 60);
    show->ImageList()->Add(1, QStringLiteral("{S1}.jpg"), QStringLiteral("{S1s}.jpg"));
    page->Children()->Add(designertest::placed(show, QStringLiteral("S"), 180, 60, 100, 60));
    ui->LoadPage(page, qoEdit, false, {}, -1, -1);
    driver.rest(5);
    ui->WorkSpaceObject()->LetLySelectionMode(2 + (pointByte >> 7));

    QMimeData mime;
    while (in.more()) {
        const int index = in.byte() % (kTypeCount + 1);
        const QString type =
            index < kTypeCount ? QString::fromLatin1(kTypes[index]) : QString::fromLatin1(in.bytes());
        const QByteArray bytes = in.bytes();
        if (!type.isEmpty()) mime.setData(type, bytes);
    }
    const pw::Ref<pw::Object> dragData = pw::makeRef<pw::DragData>(&mime);
    // Bit 5 reaches the player and the slide show.
    const auto& point = kDropPoints[(pointByte & 3) | ((pointByte >> 3) & 4)];
    const int32_t shift = (pointByte >> 2) & 7;
    try {
        pw::Args over{pw::Variant(dragData), int32_t(1), int32_t(1), shift, point[0], point[1], int32_t(2)};
        ui->WorkSpaceObject()->eventSource().raise(QStringLiteral("OLEDragOver"), over);
        outcome.overEffect = over[1].toLong();
        pw::Args drop{pw::Variant(dragData), int32_t(1), int32_t(1), shift, point[0], point[1]};
        ui->WorkSpaceObject()->eventSource().raise(QStringLiteral("OLEDragDrop"), drop);
        outcome.dropEffect = drop[1].toLong();
        ui->WorkSpaceObject()->Layout();
    } catch (const pw::Error&) {
        // A clear error is a safe answer.
    }
    // The same data as Qt's drag events on the picture box.
    const QPoint at(point[0], point[1]);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    const auto modifiers = Qt::KeyboardModifiers((shift & 1) ? Qt::ShiftModifier : Qt::NoModifier);
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(window->widget(), &enter);
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(window->widget(), &move);
    if (move.isAccepted()) {
        QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(window->widget(), &drop);
        outcome.qtDropTaken = drop.isAccepted();
    }
    ui->Destroy();
    return outcome;
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    out.push_back(QByteArray(1, 0) + dropRecord(1, "dropped text"));
    out.push_back(QByteArray(1, 1) + dropRecord(1, "onto a text"));
    out.push_back(QByteArray(1, 2) + dropRecord(1, "inside a group"));
    out.push_back(QByteArray(1, 3) + dropRecord(1, "onto the root"));
    out.push_back(QByteArray(1, 0) + dropRecord(3, dropImageBytes()));
    out.push_back(QByteArray(1, 1) + dropRecord(2, "{\\rtf1\\ansi {\\b rich}}"));
    out.push_back(QByteArray(1, 0) + dropRecord(0, "file:///tmp/none.png\r\n"));
    out.push_back(QByteArray(1, 1 | (2 << 2)) + dropRecord(0, "file:///etc/hostname\r\n"));
    out.push_back(QByteArray(1, 0) + dropRecord(0, "http://example.org/a.png\r\n"));
    out.push_back(QByteArray(1, 0) + dropRecord(0, "file:///a.png\r\nfile:///b.png\r\n"));
    out.push_back(QByteArray(1, 0) + dropRecord(kRegisteredType, dropUtf16(QStringLiteral("2/etc/hostname"))));
    out.push_back(QByteArray(1, 1) + dropRecord(kRegisteredType, dropUtf16(QStringLiteral("/no/digit.pg"))));
    out.push_back(QByteArray(1, 0) + dropRecord(kRegisteredType, QByteArray("2/odd")));
    out.push_back(QByteArray(1, 2) + dropRecord(1, "text") + dropRecord(3, dropImageBytes()));
    // Onto the PDF player and the slide show.
    out.push_back(QByteArray(1, 0x20) + dropRecord(0, "file:///tmp/other.pdf\r\n"));
    out.push_back(QByteArray(1, 0x21) + dropRecord(0, "file:///tmp/talk.ppt\r\n"));
    out.push_back(QByteArray(1, 0x21) + dropRecord(3, dropImageBytes()));
    out.push_back(QByteArray(1, 0x22) + dropRecord(0, "file:///tmp/clip.avi\r\nfile:///tmp/a.gif\r\n"));
    return out;
}

}  // namespace dropfuzz
