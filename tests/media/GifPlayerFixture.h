#pragma once
// The GIF player's tests: a manual clock, a registered owner window for its
// timers, and GIFs assembled block by block with a global table of known
// colours.

#include "GifBuilder.h"
#include "WidgetApp.h"
#include "pagewright/media/qoGifPlayer.h"
#include "platform/Clock.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/HandleTable.h"
#include "platform/graphics/Surface.h"
#include "platform/window/WidgetHost.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gifplayertest {

using gifbuild::Builder;
using gifbuild::Indices;

constexpr pw::gdi::WindowId kOwnerWindow = 8101;

// The global table of every fixture with 2 colour bits: red, green, blue, white.
constexpr QRgb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

inline Indices solid(int w, int h, uint8_t index)
{
    Indices f(w, h);
    std::fill(f.px.begin(), f.px.end(), index);
    return f;
}

// A GIF of `width` × `height` logical screen whose 4-entry global table is
// red, green, blue and white.
inline Builder coloured()
{
    Builder b("GIF89a", 1);
    const uint8_t colours[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    for (int i = 0; i < 12; ++i) b.b[13 + i] = char(colours[i]);
    return b;
}

// Three solid 4 × 4 frames, red, green and blue, 100 ms each; with a
// loop block when loops is not negative.
inline QByteArray threeFrames(int loops = -1)
{
    Builder b = coloured();
    if (loops >= 0) b.netscape(3, loops);
    return b.control(0, 10)
        .image(0, 0, solid(4, 4, 0))
        .control(0, 10)
        .image(0, 0, solid(4, 4, 1))
        .control(0, 10)
        .image(0, 0, solid(4, 4, 2))
        .end();
}

struct Event {
    QString name;
    pw::Args args;
};

class GifPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = std::make_shared<pw::ManualClock>();
        pw::installClock(clock_);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(0xFF808080u);
        pw::gdi::registerWindow(kOwnerWindow,
                                {std::make_shared<pw::gfx::Surface>(image), [](const QRect&) {}});
        // The players' container: a window of the window layer, so each
        // player is a child window that can show what lies under it.
        container_ = pw::window::WidgetHost::create(QStringLiteral("GifPlayerContainer"), QSize(400, 300));
        live_ = pw::gfx::HandleTable::instance().liveCount();
    }
    void TearDown() override
    {
        players_.clear();
        EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live_) << "the player left a handle behind";
        container_->destroy();
        container_.reset();
        pw::gdi::unregisterWindow(kOwnerWindow);
        pw::resetClock();
    }

    // A player of that inner size in user mode (or design mode), owned by
    // the owner window, its events and notifications recorded.
    pagewright::qoGifPlayer& make(int width = 4, int height = 4, bool userMode = true)
    {
        auto p = pw::makeRef<pagewright::qoGifPlayer>(container_->widget(), QStringLiteral("GifPlayer1"));
        p->setUserMode(userMode);
        p->setParentWindow(kOwnerWindow);
        p->setRemoteCacheFolder(dir_.filePath("remote-cache"));
        p->resize(width, height);
        p->events().connect([this](const QString& name, pw::Args& args) { events_.push_back({name, args}); });
        p->propertyChanged = [this](const QString& name) { notified_.push_back(name); };
        players_.push_back(p);
        return *p;
    }
    // Ends the players made so far and forgets what they raised.
    void forget()
    {
        players_.clear();
        events_.clear();
        notified_.clear();
    }
    bool loadBytes(pagewright::qoGifPlayer& p, const QByteArray& bytes)
    {
        return p.LoadAnimatedGIF_Array(pw::Variant::fromBytes(bytes));
    }
    QString file(const QByteArray& bytes, const QString& name = {})
    {
        const QString path = dir_.filePath(name.isEmpty() ? QString("f%1.gif").arg(files_++) : name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The FrameChanged events so far as (index, viaTimer), and forgets them.
    std::vector<std::pair<int, bool>> frameChanges()
    {
        std::vector<std::pair<int, bool>> out;
        for (const Event& e : events_)
            if (e.name == "FrameChanged") out.push_back({e.args[0].toLong(), e.args[1].toBool()});
        events_.clear();
        return out;
    }
    int count(const QString& name) const
    {
        return int(std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.name == name; }));
    }

    testsupport::ScopedWidgetApp app_;
    QTemporaryDir dir_;
    int files_ = 0;
    std::shared_ptr<pw::ManualClock> clock_;
    std::shared_ptr<pw::window::WidgetHost> container_;
    std::vector<pw::Ref<pagewright::qoGifPlayer>> players_;
    std::vector<Event> events_;
    std::vector<QString> notified_;
    size_t live_ = 0;
};

}  // namespace gifplayertest
