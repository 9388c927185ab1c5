#include "GifPlayerFuzz.h"

#include "GifBuilder.h"
#include "MemoryBag.h"
#include "pagewright/media/qoGifPlayer.h"
#include "paintwell/gif/GifFile.h"
#include "paintwell/gif/GifLzw.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace gifplayerfuzz {

using namespace paintwell::gif;

namespace {
// The player is a control over a window: it needs an application, made
// once (offscreen) and left to the exit handlers.
void ensureApp()
{
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gifplayer";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}
}  // namespace

void run(const uint8_t* data, size_t size)
{
    if (size < kSavedBytes) return;
    ensureApp();
    auto bag = pw::makeRef<MemoryBag>();
    auto put = [&](const char* name, pw::Variant v) { bag->WriteProperty(name, v); };
    put("Delay", pw::Variant(int32_t(int8_t(data[0])) * 300));
    put("Stretch", pw::Variant(int32_t(int8_t(data[1]))));
    put("Mirror", pw::Variant(int32_t(int8_t(data[2]))));
    put("DelayLoad", pw::Variant(int32_t(int8_t(data[3]))));
    put("Loops", pw::Variant(int32_t(int8_t(data[4])) * 1000));

    auto player = pw::makeRef<pagewright::qoGifPlayer>();
    player->setUserMode(true);
    player->resize(64, 48);
    player->setLimits({.maxFileBytes = 1 << 20, .maxFrames = 64, .maxStripPixels = 1 << 18});
    player->ReadProperties(*bag);
    player->LetDelayAnimation(0);
    const QByteArray gif(reinterpret_cast<const char*>(data) + kSavedBytes, qsizetype(size - kSavedBytes));
    if (!player->LoadAnimatedGIF_Array(pw::Variant::fromBytes(gif))) return;

    player->LetStretch(1);
    player->LetMirrored(3);
    const int32_t frames = std::min(player->FrameCount(), 4);
    for (int32_t k = 1; k <= frames; ++k) player->PaintFrame(k, player->surfaceDc());

    const int32_t shown = player->currentFrame();
    const QByteArray again = player->encodedFrameBytes(shown);
    const Frame& f = player->strip().file.frames.at(size_t(shown - 1));
    if (again.isEmpty()) {
        if (f.width > 0 && f.height > 0) std::abort();
        return;
    }
    const GifFile back = parseGif(again);
    if (back.frames.size() != 1) std::abort();
    std::vector<uint8_t> px(size_t(f.width) * size_t(f.height));
    const IndexCell copy{px.data(), f.width, f.width, f.height};
    if (decodeFrame(again, back.frames[0], copy) != qint64(f.width) * f.height) std::abort();
    auto& strip = const_cast<FrameStrip&>(player->strip());
    const IndexCell cell = strip.cell(size_t(shown - 1));
    for (int32_t y = 0; y < f.height; ++y)
        if (std::memcmp(copy.row(y), cell.row(y), size_t(f.width)) != 0) std::abort();
    player->AnimatedGIF();
}

std::vector<QByteArray> seeds()
{
    using gifbuild::Builder;
    using gifbuild::Indices;
    const Indices a = gifbuild::noise(9, 7, 4, 1), b = gifbuild::noise(5, 4, 16, 2), c = gifbuild::noise(12, 3, 4, 3);
    const QByteArray saved("\x01\x01\x03\x00\x02", kSavedBytes);
    std::vector<QByteArray> out;
    out.push_back(saved + Builder().image(0, 0, a).end());
    out.push_back(saved + Builder()
                              .netscape(3, 2)
                              .control(0x0C | 1, 3, 1)
                              .image(0, 0, a)
                              .control(0x08 | 1, 2, 3)
                              .image(2, 1, b, 3)
                              .control(0x04, 1)
                              .image(1, 3, c, -1, true)
                              .end());
    out.push_back(QByteArray("\x7F\x05\xFF\xFF\x80", kSavedBytes) +
                  Builder("GIF87a", 2).image(0, 0, b).image(4, 0, b, 1).end());
    return out;
}

}  // namespace gifplayerfuzz
