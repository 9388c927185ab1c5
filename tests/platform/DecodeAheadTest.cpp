// Files decoded ahead on pool threads: the batch's jobs and their taking,
// and the loads and scales that use them, which give what they give
// without them.

#include "GdipTestSupport.h"

#include "platform/Picture.h"
#include "platform/graphics/DecodeAhead.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/SmoothScale.h"
#include "platform/graphics/Surface.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace pw;
using gdip::Status;
using gfx::DecodeAheadBatch;
using gfx::Handle;

namespace {

// Holds every thread of the global pool until released, so that a job
// added meanwhile stays queued.
class PoolHeld {
public:
    // Starts one job for each thread the pool may have and returns once all of them are waiting.
    // With a limit of 4, four jobs count themselves in and held_ reaches 4, so no pool thread is
    // left for a job started later.
    PoolHeld()
    {
        const int n = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < n; ++i)
            QThreadPool::globalInstance()->start([this] {
                std::unique_lock lock(mutex_);
                ++held_;
                // The constructor and the earlier jobs wait on one condition variable, so waking a
                // single waiter might reach a job instead of the constructor.
                changed_.notify_all();
                // Waiting gives up the mutex, which lets the next job count itself and the
                // constructor read held_.
                changed_.wait(lock, [this] { return released_; });
            });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_ == n; });
    }
    // After an earlier release() this finds released_ already set and just waits for the pool to
    // run dry again.
    ~PoolHeld() { release(); }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        // The jobs use this object's mutex and condition, so they must have returned before the
        // members go. The wait also covers jobs queued behind them, which lets a test tell
        // afterwards whether such a job ran.
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
};

// Polls about once a millisecond, up to 2000 times, so a job that never runs fails the test after
// some two seconds instead of hanging it. The last load counts a flag set during the final sleep.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 2000 && !flag.load(); ++i) QThread::msleep(1);
    return flag.load();
}

// WriteOnly empties an existing file, so a name can be used again in the next round. The file is
// closed as the function returns, which puts the bytes on disk before the caller reads them.
QString writtenFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A picture with a gradient and, unless opaque, a soft alpha edge.
QImage aheadPicture(int w, int h, bool opaque)
{
    // ARGB32 holds colours not multiplied by alpha, so setPixel may store any mix of the four
    // values. Alpha rises by 7 a column and wraps: in row 0 it is 252 at x = 36 and 3 at x = 37.
    QImage image(w, h, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 255) / w, (y * 255) / h, (x * y) % 256, opaque ? 255 : (x * 7 + y) % 256));
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// What a load gave, in a form two loads can be compared by. Without a handle the picture stays
// null and the format 0, so two failed loads agree in these as well.
struct ImageLoad {
    Status status;
    QImage pixels;
    int32_t format = 0;
};

ImageLoad loadedImage(const QString& file)
{
    Handle h = 0;
    ImageLoad out{gdip::loadImageFromFile(file, h), {}, 0};
    if (h) {
        const auto image = gdip::findImage(h);
        out.pixels = image->surface->image();
        out.format = image->pixelFormat;
        gdip::disposeImage(h);
    }
    return out;
}

// Loads the file anew on each call, so a result waiting in a batch is used up by one thumbnail.
// The size is passed on unsigned, so a -1 must be turned into a real extent first. A failed load
// or thumbnail gives a null image.
QImage thumbnailOf(const QString& file, QSize size)
{
    Handle h = 0, thumb = 0;
    if (gdip::loadImageFromFile(file, h) != Status::Ok) return {};
    QImage out;
    if (gdip::getImageThumbnail(h, uint32_t(size.width()), uint32_t(size.height()), thumb) == Status::Ok)
        out = gdip::findImage(thumb)->surface->image();
    gdip::disposeImage(thumb);
    gdip::disposeImage(h);
    return out;
}

// The picture's bitmap smoothly stretched whole onto a bitmap of that size.
QImage stretchedOf(const Ref<Picture>& picture, QSize size)
{
    const Handle target = gdi::createBitmap(size.width(), size.height());
    const Handle from = gdi::createDcOn(gdi::bitmapSurface(picture->handle()));
    const Handle onto = gdi::createDcOn(gdi::bitmapSurface(target));
    const QSize own = picture->image().size();
    EXPECT_TRUE(gdi::stretchBlt(onto, 0, 0, size.width(), size.height(), from, 0, 0, own.width(), own.height(), true));
    gdi::deleteDC(from);
    gdi::deleteDC(onto);
    // A deep copy, because the target bitmap is deleted before the picture is returned.
    const QImage out = gdi::bitmapSurface(target)->image().copy();
    gdi::deleteObject(target);
    return out;
}

}  // namespace

TEST(DecodeAhead, AJobRunsOnAPoolThreadAndItsResultIsTakenOnceByItsOwnThread)
{
    QTemporaryDir dir;
    const QString file = writtenFile(dir, "a.bin", "abc");
    std::atomic<bool> ran{false};
    std::thread::id where;
    {
        DecodeAheadBatch batch;
        batch.add("k", file, [&] {
            where = std::this_thread::get_id();
            // Set after where, so that a thread which sees ran also sees the thread id.
            ran = true;
            return std::any(42);
        });
        batch.start();
        // Taking before a pool thread has begun the job could run it on this thread, and the
        // comparison of thread ids below would fail.
        ASSERT_TRUE(waitFor(ran));
        std::optional<std::any> got;
        std::thread([&] { got = DecodeAheadBatch::take("k"); }).join();
        EXPECT_FALSE(got);  // another thread has no batch
        // ran is set before the job returns its value, so the job may still be finishing here; the
        // take has to give its result all the same.
        got = DecodeAheadBatch::take("k");
        ASSERT_TRUE(got);
        EXPECT_EQ(std::any_cast<int>(*got), 42);
        EXPECT_NE(where, std::this_thread::get_id());
        EXPECT_FALSE(DecodeAheadBatch::take("k"));  // once
        EXPECT_FALSE(DecodeAheadBatch::take("other"));
    }
    EXPECT_FALSE(DecodeAheadBatch::take("k"));  // no batch
}

TEST(DecodeAhead, AFileChangedOrGoneSinceItWasReadIsNotTaken)
{
    QTemporaryDir dir;
    for (const bool remove : {false, true}) {
        // Writes "abc" afresh in both rounds, as the first round leaves the file longer.
        const QString file = writtenFile(dir, "a.bin", "abc");
        std::atomic<bool> ran{false};
        DecodeAheadBatch batch;
        batch.add("k", file, [&] {
            ran = true;
            return std::any(1);
        });
        batch.start();
        // The file is touched only after the job has begun, so the result belongs to the old
        // contents.
        ASSERT_TRUE(waitFor(ran));
        if (remove) {
            ASSERT_TRUE(QFile::remove(file));
        } else {
            // The length goes from 3 to 7 bytes, so the change shows in more than the file's time.
            // The file is closed at the end of this block, before the take.
            QFile grown(file);
            ASSERT_TRUE(grown.open(QIODevice::Append));
            grown.write("defg");
        }
        EXPECT_FALSE(DecodeAheadBatch::take("k")) << remove;
    }
}

TEST(DecodeAhead, ALoadThatNoPoolThreadBeganDecodesItselfAndAnInnerBatchSeesTheOuter)
{
    QTemporaryDir dir;
    const QString file = writtenFile(dir, "a.bin", "abc");
    // Declared before the batch and so destroyed after it: the pool stays held for the batch's
    // whole life, and the job can run nowhere but in take().
    PoolHeld held;
    DecodeAheadBatch outer;
    std::thread::id where;
    outer.add("k", file, [&] {
        where = std::this_thread::get_id();
        return std::any(7);
    });
    outer.add("k", file, [] { return std::any(8); });  // asked already: left as it is
    outer.start();
    {
        // Has no jobs of its own, so the answer 7 must come from the batch around it.
        DecodeAheadBatch inner;
        const std::optional<std::any> got = DecodeAheadBatch::take("k");
        ASSERT_TRUE(got);
        EXPECT_EQ(std::any_cast<int>(*got), 7);
        EXPECT_EQ(where, std::this_thread::get_id());
    }
    // The take made through the inner batch removed the job from the outer one.
    EXPECT_FALSE(outer.contains("k"));
}

TEST(DecodeAhead, JobsNoPoolThreadBeganGoWithTheBatch)
{
    QTemporaryDir dir;
    const QString file = writtenFile(dir, "a.bin", "abc");
    std::atomic<bool> ran{false};
    PoolHeld held;
    {
        DecodeAheadBatch batch;
        batch.add("k", file, [&] {
            ran = true;
            return std::any(1);
        });
        batch.start();
    }
    // Waits until the pool is idle. Had the job outlived its batch in the queue, it would have run
    // by now and set ran.
    held.release();
    EXPECT_FALSE(ran.load());
}

using LoadsAhead = GdipTest;

TEST_F(LoadsAhead, ImageFilesLoadAsTheyDoWithoutTheBatchThumbnailsToo)
{
    QTemporaryDir dir;
    QByteArray truncatedPng = encoded(aheadPicture(40, 30, true), "PNG");
    // Half the bytes keep the start of the PNG but lose its end. What a load makes of that is not
    // laid down here; both ways must agree on it.
    truncatedPng.truncate(truncatedPng.size() / 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"opaque.png", encoded(aheadPicture(61, 47, true), "PNG")},
                 {"alpha.png", encoded(aheadPicture(53, 41, false), "PNG")},
                 {"photo.jpg", encoded(aheadPicture(77, 35, true), "JPG")},
                 {"text.png", "not a picture at all"},
                 {"cut.png", truncatedPng}};
    // A size below the picture's, two that keep one extent, and the exact size of opaque.png. For
    // that 61 by 47 picture they come to 20x15, 61x9, 120x47 and 61x47.
    const std::vector<QSize> sizes = {{20, 15}, {-1, 9}, {120, -1}, {61, 47}};
    for (const auto& [name, bytes] : cases) {
        const QString file = writtenFile(dir, name, bytes);
        // Loaded while no batch exists, so this and the thumbnails below are the measure for what
        // comes after.
        const ImageLoad plain = loadedImage(file);
        // What the callers ask of the picture: -1 is its own extent.
        std::vector<QSize> asked;
        for (const QSize& s : sizes)
            asked.emplace_back(s.width() == -1 ? plain.pixels.width() : s.width(),
                               s.height() == -1 ? plain.pixels.height() : s.height());
        std::vector<QImage> plainThumbs;
        for (const QSize& s : asked) plainThumbs.push_back(thumbnailOf(file, s));

        DecodeAheadBatch batch;
        if (plain.status == Status::Ok) {
            // The load takes the picture decoded ahead, with its thumbnails.
            gdip::loadImageFromFileAhead(batch, file, sizes);
            batch.start();
            Handle h = 0;
            ASSERT_EQ(gdip::loadImageFromFile(file, h), Status::Ok) << name;
            const auto image = gdip::findImage(h);
            const bool opaque = image->surface->format() == QImage::Format_RGB32;
            // A scale is found again only under the format and alpha it was made with, so the
            // surface's format is mapped to the one used for reading: RGB32 and BGR888 stay,
            // others become premultiplied ARGB32.
            const QImage::Format read = opaque || image->surface->format() == QImage::Format_BGR888
                                            ? image->surface->format()
                                            : QImage::Format_ARGB32_Premultiplied;
            // Shows that the load really used the batch. The comparisons below would also hold if
            // it were ignored and the file decoded again.
            EXPECT_FALSE(image->surface->takeScaledAhead(read, 20, 15, opaque).isNull()) << name;
            gdip::disposeImage(h);
        }
        // The load above used up the first result, so the file is asked for again. For a file that
        // does not load this is the first request.
        gdip::loadImageFromFileAhead(batch, file, sizes);
        batch.start();
        const ImageLoad ahead = loadedImage(file);
        EXPECT_EQ(ahead.status, plain.status) << name;
        EXPECT_EQ(ahead.format, plain.format) << name;
        EXPECT_EQ(ahead.pixels, plain.pixels) << name;
        // Each thumbnail of a picture loaded ahead, made ahead or not.
        for (size_t i = 0; i < sizes.size(); ++i) {
            // Renewed for each size, since the load inside thumbnailOf takes the result.
            gdip::loadImageFromFileAhead(batch, file, sizes);
            batch.start();
            EXPECT_EQ(thumbnailOf(file, asked[i]), plainThumbs[i]) << name << " " << i;
        }
    }
    EXPECT_EQ(loadedImage(dir.filePath("missing.png")).status, Status::FileNotFound);
    DecodeAheadBatch batch;
    // The batch is not started, and a file that is missing must still be reported as such by the
    // load itself.
    gdip::loadImageFromFileAhead(batch, dir.filePath("missing.png"), {});
    EXPECT_EQ(loadedImage(dir.filePath("missing.png")).status, Status::FileNotFound);
}

TEST_F(LoadsAhead, PictureFilesLoadAsTheyDoWithoutTheBatchStretchesToo)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"photo.jpg", encoded(aheadPicture(77, 35, true), "JPG")},
                 {"alpha.png", encoded(aheadPicture(53, 41, false), "PNG")},
                 {"plain.bmp", encoded(aheadPicture(30, 20, true), "BMP")},
                 {"text.jpg", "not a picture at all"}};
    const std::vector<QSize> sizes = {{20, 15}, {-1, 9}, {150, 70}};
    for (const auto& [name, bytes] : cases) {
        const QString file = writtenFile(dir, name, bytes);
        const Ref<Picture> plain = Picture::loadFile(file);
        DecodeAheadBatch batch;
        Picture::loadFileAhead(batch, file, sizes);
        batch.start();
        const Ref<Picture> ahead = Picture::loadFile(file);
        ASSERT_EQ(bool(ahead), bool(plain)) << name;
        // For text.jpg both loads give null, which the check above has settled; there is nothing
        // to stretch.
        if (!plain) continue;
        EXPECT_EQ(ahead->image(), plain->image()) << name;
        EXPECT_EQ(ahead->fileBytes(), plain->fileBytes()) << name;
        for (QSize s : sizes) {
            // Among these sizes -1 occurs as a width alone. For photo.jpg the size {-1, 9} becomes
            // 77x9.
            if (s.width() == -1) s.setWidth(plain->image().width());
            EXPECT_EQ(stretchedOf(ahead, s), stretchedOf(plain, s)) << name << " " << s.width();
        }
    }
}

TEST(ScaleAhead, IsTheScaleTheColumnsGiveTakenOnceAndGoesWithAChangeOfThePixels)
{
    for (const bool opaque : {true, false}) {
        const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        const QImage source = aheadPicture(90, 60, opaque).convertToFormat(format);
        auto surface = std::make_shared<gfx::Surface>(source);
        // Premultiplied ARGB32 for the opaque source too: images of different formats compare
        // unequal, so this also fixes the format of the scale made ahead.
        QImage expected(31, 17, QImage::Format_ARGB32_Premultiplied);
        // Works out the scale in two steps, first the columns to 17 rows, then across to 31
        // pixels.
        gfx::scaleAcross(*surface->columnsScaledTo(format, 17), expected.bits(), expected.bytesPerLine(), 31, opaque);

        surface->scaleAhead(format, 31, 17, opaque);
        // This miss and the next must leave the scale in place, as the exact request after them
        // still gets it.
        EXPECT_TRUE(surface->takeScaledAhead(format, 31, 17, !opaque).isNull());  // another alpha
        EXPECT_TRUE(surface->takeScaledAhead(format, 30, 17, opaque).isNull());   // another size
        EXPECT_EQ(surface->takeScaledAhead(format, 31, 17, opaque), expected);
        EXPECT_TRUE(surface->takeScaledAhead(format, 31, 17, opaque).isNull());  // taken

        surface->scaleAhead(format, 31, 17, opaque);
        {
            // The block ends the drawing before the scale is asked for. The fill changes the
            // source pixels, so a scale made earlier no longer matches them.
            auto drawing = gfx::Surface::draw(surface, nullptr);
            drawing->fillRect(0, 0, 10, 10, Qt::red);
        }
        EXPECT_TRUE(surface->takeScaledAhead(format, 31, 17, opaque).isNull());  // made of the old pixels
    }
}
