#include "platform/desktop/DisplayModes.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace pw::desktop {

namespace {

struct CommonDisplaySize {
    int32_t width;
    int32_t height;
};
constexpr CommonDisplaySize kCommonDisplaySizes[] = {
    {640, 480},  {800, 600},  {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},
    {1440, 900}, {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
};

class QtDisplayModes final : public DisplayModeProvider {
public:
    std::vector<DisplayMode> modes() const override
    {
        const DisplayMode now = current();
        std::vector<DisplayMode> out{now};
        for (const CommonDisplaySize& s : kCommonDisplaySizes) {
            if (s.width > now.width || s.height > now.height) continue;
            if (s.width == now.width && s.height == now.height) continue;
            out.push_back({s.width, s.height, now.depth, now.refreshRate});
        }
        return out;
    }

    DisplayMode current() const override
    {
        const QScreen* screen =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        // Without a screen: the smallest common mode, so the list is never empty.
        if (!screen) return {640, 480, 32, 60};
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        const int rate = static_cast<int>(std::lround(screen->refreshRate()));
        return {pixels.width(), pixels.height(), screen->depth(), rate > 0 ? rate : 60};
    }

    bool change(const DisplayMode&) override { return false; }
};

std::shared_ptr<DisplayModeProvider>& installedDisplayModes()
{
    static std::shared_ptr<DisplayModeProvider> provider = std::make_shared<QtDisplayModes>();
    return provider;
}

}  // namespace

namespace displaymodes {

void install(std::shared_ptr<DisplayModeProvider> provider)
{
    installedDisplayModes() = provider ? std::move(provider) : std::make_shared<QtDisplayModes>();
}

void reset() { install(nullptr); }

std::shared_ptr<DisplayModeProvider> provider() { return installedDisplayModes(); }

}  // namespace displaymodes

}  // namespace pw::desktop
