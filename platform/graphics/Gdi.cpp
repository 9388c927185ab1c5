#include "platform/graphics/Gdi.h"

#include "platform/graphics/GdipImage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace pw::gdi {

using gfx::HandleTable;
using gfx::Kind;

namespace {
HandleTable& table() { return HandleTable::instance(); }

std::shared_ptr<Bitmap> findBitmap(Handle h) { return table().get<Bitmap>(h, Kind::GdiBitmap); }
}  // namespace

LogFont defaultUiFont()
{
    LogFont f;
    f.height = -12;  // 9 points at 96 DPI, as a character height
    f.weight = 400;
    f.charSet = 134;  // GB2312
    f.faceName = QStringLiteral("宋体");
    return f;
}

gfx::SurfacePtr Dc::surface() const
{
    if (lentSurface) return lentSurface;
    auto b = findBitmap(bitmap);
    return b ? b->surface : nullptr;
}

Handle createBitmap(int width, int height)
{
    // The layer's one pixel limit holds for bitmaps made by size too.
    if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) * 4 > uint64_t(gdip::kMaxPixelBytes)) return 0;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return 0;
    image.fill(0);  // opaque black: fill sets an RGB32 image's fourth bytes
    return createBitmapOn(std::make_shared<gfx::Surface>(std::move(image), gfx::Surface::AsGiven{}));
}

Handle createBitmapOn(gfx::SurfacePtr surface)
{
    if (!surface) return 0;
    return table().add(Kind::GdiBitmap, std::make_shared<Bitmap>(std::move(surface)));
}

gfx::SurfacePtr bitmapSurface(Handle bitmap)
{
    auto b = findBitmap(bitmap);
    return b ? b->surface : nullptr;
}

namespace {
std::shared_ptr<Dc> newDc()
{
    auto d = std::make_shared<Dc>();
    d->pen = stockPen();
    d->brush = stockBrush();
    d->ownFont = d->font = createFontIndirect(defaultUiFont());
    return d;
}
}  // namespace

Handle createCompatibleDC(Handle)
{
    Handle stock = createBitmap(1, 1);
    auto d = newDc();
    d->stockBitmap = stock;
    Handle h = table().add(Kind::Dc, d);
    d->bitmap = stock;
    findBitmap(stock)->selectedInto = h;
    return h;
}

Handle createDcOn(gfx::SurfacePtr surface)
{
    if (!surface) return 0;
    auto d = newDc();
    d->lentSurface = std::move(surface);
    return table().add(Kind::Dc, d);
}

std::shared_ptr<Dc> dc(Handle h) { return table().get<Dc>(h, Kind::Dc); }

gfx::SurfacePtr dcSurface(Handle h)
{
    auto d = dc(h);
    return d ? d->surface() : nullptr;
}

Handle selectObject(Handle dcHandle, Handle object)
{
    auto d = dc(dcHandle);
    if (!d) return 0;
    Kind kind;
    if (!table().kindOf(object, kind)) return 0;
    if (kind == Kind::GdiBitmap) {
        if (d->lentSurface) return 0;
        auto b = findBitmap(object);
        if (!b || (b->selectedInto && b->selectedInto != dcHandle)) return 0;
        Handle old = d->bitmap;
        if (auto ob = findBitmap(old)) ob->selectedInto = 0;
        b->selectedInto = dcHandle;
        d->bitmap = object;
        return old;
    }
    Handle* slot = kind == Kind::GdiFont    ? &d->font
                   : kind == Kind::GdiPen   ? &d->pen
                   : kind == Kind::GdiBrush ? &d->brush
                                            : nullptr;
    if (!slot) return 0;
    return std::exchange(*slot, object);
}

bool deleteDC(Handle h)
{
    auto d = dc(h);
    if (!d || !table().remove(h, Kind::Dc)) return false;
    if (auto b = findBitmap(d->bitmap); b && b->selectedInto == h) b->selectedInto = 0;
    if (d->stockBitmap) table().remove(d->stockBitmap, Kind::GdiBitmap);
    table().remove(d->ownFont, Kind::GdiFont);
    return true;
}

bool deleteObject(Handle object)
{
    Kind kind;
    if (!table().kindOf(object, kind)) return false;
    switch (kind) {
        case Kind::GdiBitmap:
            if (auto b = findBitmap(object); !b || b->selectedInto) return false;
            return table().remove(object, kind);
        case Kind::GdiPen:
        case Kind::GdiBrush:
            if (object == stockPen() || object == stockBrush()) return false;
            return table().remove(object, kind);
        case Kind::GdiFont:
        case Kind::Palette:
        case Kind::Region: return table().remove(object, kind);
        default: return false;
    }
}

bool getObject(Handle bitmap, BitmapInfo& info)
{
    auto b = findBitmap(bitmap);
    if (!b) return false;
    const QSize size = b->surface->size();
    info.width = size.width();
    info.height = size.height();
    info.widthBytes = size.width() * 4;
    info.planes = 1;
    info.bitsPixel = 32;
    return true;
}

bool getObject(Handle font, LogFont& logFont)
{
    auto f = table().get<Font>(font, Kind::GdiFont);
    if (!f) return false;
    logFont = f->logFont;
    return true;
}

Handle createFontIndirect(const LogFont& logFont)
{
    LogFont f = logFont;
    f.faceName.truncate(31);
    return table().add(Kind::GdiFont, std::make_shared<Font>(std::move(f)));
}

Handle createSolidBrush(uint32_t color)
{
    if (color > 0xFFFFFF) return 0;
    auto b = std::make_shared<Brush>();
    b->color = color;
    return table().add(Kind::GdiBrush, b);
}

Handle createPatternBrush(const uint8_t rows[8])
{
    auto b = std::make_shared<Brush>();
    b->pattern = true;
    std::copy(rows, rows + 8, b->rows);
    return table().add(Kind::GdiBrush, b);
}

std::shared_ptr<Brush> brush(Handle h) { return table().get<Brush>(h, Kind::GdiBrush); }

Handle createPen(int style, int width, uint32_t color)
{
    if (style < PS_SOLID || style > PS_NULL || color > 0xFFFFFF) return 0;
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->width = std::max(width, 1);
    p->color = color;
    return table().add(Kind::GdiPen, p);
}

std::shared_ptr<Pen> pen(Handle h) { return table().get<Pen>(h, Kind::GdiPen); }

Handle stockPen()
{
    static const Handle h = createPen(PS_SOLID, 1, 0);
    return h;
}

Handle stockBrush()
{
    static const Handle h = createSolidBrush(0xFFFFFF);
    return h;
}

namespace {
// Made when the library loads, so that no DC's first use adds a live handle.
[[maybe_unused]] const Handle stockObjectsMade = stockPen() + stockBrush();
}  // namespace

Handle createRectRgn(int left, int top, int right, int bottom)
{
    return createRegion(QRegion(
        QRect(QPoint(qMin(left, right), qMin(top, bottom)), QPoint(qMax(left, right) - 1, qMax(top, bottom) - 1))));
}

Handle createRegion(const QRegion& r) { return table().add(Kind::Region, std::make_shared<Region>(r)); }

std::shared_ptr<Region> region(Handle h) { return table().get<Region>(h, Kind::Region); }

Handle createPalette(const QVector<QRgb>& entries)
{
    if (entries.isEmpty() || entries.size() > 256) return 0;
    return table().add(Kind::Palette, std::make_shared<Palette>(entries));
}

std::shared_ptr<Palette> palette(Handle h) { return table().get<Palette>(h, Kind::Palette); }

Handle createIcon(const QImage& image)
{
    if (image.isNull()) return 0;
    return table().add(Kind::Icon, std::make_shared<Icon>(image.convertToFormat(QImage::Format_ARGB32)));
}

std::shared_ptr<Icon> icon(Handle h) { return table().get<Icon>(h, Kind::Icon); }

bool destroyIcon(Handle h) { return table().remove(h, Kind::Icon); }

namespace {

// Whether a window's thread still takes frames. Frames are posted under its
// lock, and the thread's end is marked under it before the thread's event
// dispatcher goes, so no post meets a dispatcher being torn down.
struct ThreadLife {
    std::mutex mutex;
    bool ended = false;
    void end()
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    bool hasEnded()
    {
        std::lock_guard lock(mutex);
        return ended;
    }
};

// The calling thread's life. A thread started by a QThread ends its event
// dispatcher as it finishes, after it tells `finished` on its own thread
// and before its thread_local objects end: its end is marked there. Any
// other thread's dispatcher goes after its thread_local objects end (Qt's
// clean-up of a thread it adopted comes last; the main thread's dispatcher
// goes with the application).
std::shared_ptr<ThreadLife> threadLife()
{
    struct Mark {
        std::shared_ptr<ThreadLife> life = std::make_shared<ThreadLife>();
        Mark()
        {
            QThread* thread = QThread::currentThread();
            // An adopted thread's QThread lives on that thread: a connection
            // to it would keep Qt's data of the thread alive for ever.
            if (thread->thread() != thread)
                QObject::connect(
                    thread, &QThread::finished, thread, [life = life] { life->end(); }, Qt::DirectConnection);
        }
        ~Mark() { life->end(); }
    };
    thread_local Mark mark;
    return mark.life;
}

// The frame waiting for a window's thread; its lock guards only these fields.
struct FrameSlot {
    std::mutex mutex;
    QImage frame;
    QRect changed;
    bool queued = false;  // a call to take it is on its way
};

// Asks the window's thread to take the waiting frame. It carries nothing:
// the receiver knows its window and slot.
struct TakeFrame : QEvent {
    static QEvent::Type kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    TakeFrame() : QEvent(kind()) {}
};

void takeFrame(WindowId id, const std::shared_ptr<FrameSlot>& slot);

// Lives on the window's thread: the frames are taken there, and go with it.
class FrameReceiver : public QObject {
public:
    FrameReceiver(WindowId id, std::shared_ptr<FrameSlot> slot) : id_(id), slot_(std::move(slot)) {}
    bool event(QEvent* e) override
    {
        // The poster held the slot's lock while posting: taking it orders
        // the event's making before its reading here. Qt's queue orders the
        // two as well, but a thread sanitizer cannot see inside Qt.
        slot_->mutex.lock();
        slot_->mutex.unlock();
        if (e->type() != TakeFrame::kind()) return QObject::event(e);
        takeFrame(id_, slot_);
        return true;
    }

private:
    const WindowId id_;
    const std::shared_ptr<FrameSlot> slot_;
};

struct WindowEntry {
    Window window;
    std::shared_ptr<ThreadLife> threadLife;
    std::shared_ptr<FrameSlot> slot;
    std::shared_ptr<QObject> receiver;
};

std::mutex windowMutex;
std::map<WindowId, WindowEntry>& windows()
{
    static std::map<WindowId, WindowEntry> map;
    return map;
}

// Runs on the window's thread: the waiting frame into the backing surface.
void takeFrame(WindowId id, const std::shared_ptr<FrameSlot>& slot)
{
    Window w;
    {
        std::lock_guard lock(windowMutex);
        auto it = windows().find(id);
        if (it == windows().end() || it->second.slot != slot) return;  // unregistered or replaced
        w = it->second.window;
    }
    QImage frame;
    QRect changed;
    {
        std::lock_guard lock(slot->mutex);
        frame = std::exchange(slot->frame, QImage());
        changed = std::exchange(slot->changed, QRect());
        slot->queued = false;
    }
    if (frame.isNull() || !w.surface) return;
    // The frame is this thread's own copy: one of the window's size becomes
    // its pixels as it is, so the window's thread copies nothing per frame
    // (the pixels it replaces are released here).
    if (!w.surface->exchangeOpaque(frame))
        if (auto drawing = gfx::Surface::draw(w.surface, slot.get())) {
            drawing->save();
            drawing->setCompositionMode(QPainter::CompositionMode_Source);
            drawing->drawImage(0, 0, frame);
            drawing->restore();
        }
    if (w.invalidate) w.invalidate(changed);
}
}  // namespace

void registerWindow(WindowId id, Window window)
{
    window.thread = QThread::currentThread();
    window.size = window.surface ? window.surface->size() : QSize();
    std::shared_ptr<QObject> unused;  // released after the lock
    std::lock_guard lock(windowMutex);
    auto it = windows().find(id);
    // Registered again by its thread (a new size): a frame on its way still
    // reaches the window.
    if (it != windows().end() && it->second.window.thread == window.thread) {
        it->second.window = std::move(window);
        return;
    }
    if (it != windows().end()) unused = std::move(it->second.receiver);
    // Deleted on its own thread, or at once when that thread has ended;
    // from another one, when that thread next processes events.
    std::shared_ptr<ThreadLife> life = threadLife();
    auto slot = std::make_shared<FrameSlot>();
    std::shared_ptr<QObject> receiver(new FrameReceiver(id, slot), [life](QObject* o) {
        if (o->thread() == QThread::currentThread() || life->hasEnded())
            delete o;
        else
            o->deleteLater();
    });
    windows()[id] = WindowEntry{std::move(window), std::move(life), std::move(slot), std::move(receiver)};
}

void unregisterWindow(WindowId id)
{
    std::shared_ptr<QObject> receiver;  // released after the lock
    std::lock_guard lock(windowMutex);
    auto it = windows().find(id);
    if (it == windows().end()) return;
    receiver = std::move(it->second.receiver);
    windows().erase(it);
}

bool findWindow(WindowId id, Window& window)
{
    std::lock_guard lock(windowMutex);
    auto it = windows().find(id);
    if (it == windows().end()) return false;
    window = it->second.window;
    return true;
}

std::vector<WindowId> threadWindows()
{
    std::vector<WindowId> out;
    QThread* const self = QThread::currentThread();
    std::lock_guard lock(windowMutex);
    for (const auto& [id, entry] : windows())
        if (entry.window.thread == self) out.push_back(id);
    return out;
}

bool handFrameToWindow(WindowId id, const QImage& frame, const QRect& changed)
{
    return handOwnFrameToWindow(id, frame.copy(), changed);
}

bool handOwnFrameToWindow(WindowId id, QImage frame, const QRect& changed)
{
    std::shared_ptr<ThreadLife> life;
    std::shared_ptr<FrameSlot> slot;
    std::shared_ptr<QObject> receiver;
    {
        std::lock_guard lock(windowMutex);
        auto it = windows().find(id);
        if (it == windows().end()) return false;
        life = it->second.threadLife;
        slot = it->second.slot;
        receiver = it->second.receiver;
    }
    // The window's thread gets pixels of its own: a snapshot shared with
    // the drawing thread's surface would leave that thread's next write
    // ordered after this thread's read only by Qt's reference count, which
    // it reads relaxed.
    QImage own = frame.isDetached() ? std::move(frame) : frame.copy();
    std::lock_guard lifeLock(life->mutex);
    if (life->ended) return false;
    std::lock_guard lock(slot->mutex);
    slot->frame = std::move(own);  // replaces a frame not yet taken
    slot->changed |= changed;
    if (!std::exchange(slot->queued, true)) QCoreApplication::postEvent(receiver.get(), new TakeFrame);
    return true;
}

}  // namespace pw::gdi
