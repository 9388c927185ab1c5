#include "ClipboardFuzz.h"

#include "DesignerPages.h"
#include "MessageDriver.h"
#include "TestHost.h"

#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/Error.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace clipboardfuzz {

namespace {

const char* const kTypes[] = {"text/plain",      "text/rtf",      "application/rtf", "text/richtext",
                              "image/png",       "image/jpeg",    "image/bmp",       "image/gif",
                              "text/uri-list",   "text/html",     "application/x-sheetcraft-copy",
                              "application/x-qt-image", "image/svg+xml"};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));
constexpr int kOwnType = 10;

struct Reader {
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

QByteArray record(int type, const QByteArray& bytes)
{
    QByteArray out;
    out += char(type);
    out += char((bytes.size() >> 8) & 0xFF);
    out += char(bytes.size() & 0xFF);
    return out + bytes.left(0xFFFF);
}

QByteArray imageBytes(const char* format)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

Outcome run(const uint8_t* data, size_t size)
{
    using namespace sheetcraft;
    Outcome outcome;
    Reader in{data, size};
    const uint8_t flags = in.byte();
    // The program runs with the graphics layer started; its decoder reads
    // the clipboard's pictures.
    static const bool started = paintwell::mGDIPlus::StartGdiPlus();
    (void)started;
    const pw::Ref<Clipboard> clipboard = uiStatic()->ClipBoard();
    clipboard->Clear();
    testsupport::MessageDriver driver;
    const pw::Ref<designertest::TestHost> host = designertest::TestHost::onFakeWindow(400, 300);
    if (flags & 2)
        clipboard->UnHookSysClipboard();
    else
        clipboard->HookSysClipboard(host->hwnd());
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, pw::makeRef<UnDoReDoList>()));
    auto page = designertest::emptyPage(QStringLiteral("F"), 300, 200);
    page->Children()->Add(designertest::textObject("A", 10, 10, 50, 20));
    page->Children()->Add(designertest::buttonObject("K", 80, 10, 60, 30));
    ui->LoadPage(page, qoEdit, false, {}, -1, -1);
    driver.rest(5);
    if (flags & 1) {
        ui->WorkSpaceObject()->SelectLayer(modUnDoReDoFuncs::FindLayerByName(ui->Layer(), QStringLiteral("{A}")), false);
        ui->Copy();
    }
    auto* mime = new QMimeData;
    while (in.more()) {
        const int index = in.byte() % (kTypeCount + 1);
        QString type = index < kTypeCount ? QString::fromLatin1(kTypes[index]) : QString::fromLatin1(in.bytes());
        QByteArray bytes = in.bytes();
        if (index == kOwnType && !bytes.isEmpty() && bytes[0] == 1) bytes = clipboard->CurrentMarker().toLatin1();
        if (type.isEmpty()) continue;
        mime->setData(type, bytes);
    }
    outcome.types = int32_t(mime->formats().size());
    QGuiApplication::clipboard()->setMimeData(mime);
    const int32_t before = ui->Layer()->Children()->Count();
    try {
        ui->Paste();
        ui->WorkSpaceObject()->Layout();
    } catch (const pw::Error&) {
        // A clear error is a safe answer.
    }
    outcome.pasted = ui->Layer()->Children()->Count() - before;
    ui->Destroy();
    clipboard->UnHookSysClipboard();
    clipboard->Clear();
    return outcome;
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    out.push_back(QByteArray(1, 0) + record(0, "hello"));
    out.push_back(QByteArray(1, 1) + record(0, "text beside held objects"));
    out.push_back(QByteArray(1, 0) + record(0, "plain") + record(1, "{\\rtf1\\ansi {\\b rich} text}"));
    out.push_back(QByteArray(1, 0) + record(2, "{\\rtf1 {\\i application}}"));
    out.push_back(QByteArray(1, 0) + record(4, imageBytes("PNG")));
    out.push_back(QByteArray(1, 0) + record(5, imageBytes("JPG")));
    out.push_back(QByteArray(1, 0) + record(6, imageBytes("BMP")));
    out.push_back(QByteArray(1, 1) + record(0, "with picture") + record(4, imageBytes("PNG")));
    out.push_back(QByteArray(1, 0) + record(8, "file:///tmp/a.txt\r\nfile:///tmp/b.png\r\n"));
    out.push_back(QByteArray(1, 1) + record(0, "ours") + record(kOwnType, QByteArray(1, 1)));
    out.push_back(QByteArray(1, 1) + record(0, "theirs") + record(kOwnType, "0123456789abcdef:7"));
    out.push_back(QByteArray(1, 0) + record(1, "{\\rtf1 {\\b cut"));
    out.push_back(QByteArray(1, 2) + record(0, "not heard"));
    out.push_back(QByteArray(1, 0) + record(kTypeCount, "x-special/gnome-copied-files") + record(0, "copy"));
    return out;
}

}  // namespace clipboardfuzz
