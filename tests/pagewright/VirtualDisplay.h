#pragma once
// A virtual X server (Xvfb) on a free display, for a test's scope, and a
// test's own RandR connection to it.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace winlibtest {

// A virtual X server on a free display, for the test's scope.
class VirtualDisplay {
public:
    explicit VirtualDisplay(int depth, const QString& size = QStringLiteral("320x240"))
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;
        // It writes the display number it took to its standard output.
        server_.start(xvfb,
                      {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", QString("%1x%2").arg(size).arg(depth)});
        if (!server_.waitForStarted(10000)) return;
        while (!server_.canReadLine() && server_.waitForReadyRead(10000)) {
        }
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty()) name_ = ":" + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        server_.waitForFinished(10000);
    }
    // Empty when the server did not start.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* p)
{
    return {p, &std::free};
}

// A test's own connection to the virtual display's RandR.
class RandrPeer {
public:
    explicit RandrPeer(const QString& display)
    {
        c_ = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_randr_id);
        if (!extension || !extension->present) return;
        auto version = owned(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 2), nullptr));
        if (!version || (version->major_version == 1 && version->minor_version < 2)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto resources =
            owned(xcb_randr_get_screen_resources_reply(c_, xcb_randr_get_screen_resources(c_, root_), nullptr));
        if (!resources || !xcb_randr_get_screen_resources_outputs_length(resources.get())) return;
        output_ = xcb_randr_get_screen_resources_outputs(resources.get())[0];
        crtc_ = xcb_randr_get_screen_resources_crtcs(resources.get())[0];
        ready_ = true;
    }
    ~RandrPeer() { xcb_disconnect(c_); }
    // Whether the server has RandR 1.2 with an output to add modes to.
    bool ready() const { return ready_; }

    // A mode of that size and rate on the output.
    bool addMode(int width, int height, int rate)
    {
        xcb_randr_mode_info_t info{};
        info.width = uint16_t(width);
        info.height = uint16_t(height);
        info.htotal = uint16_t(width);
        info.vtotal = uint16_t(height);
        info.dot_clock = uint32_t(width * height * rate);
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate);
        info.name_len = uint16_t(name.size());
        auto made = owned(xcb_randr_create_mode_reply(
            c_, xcb_randr_create_mode(c_, root_, info, uint32_t(name.size()), name.c_str()), nullptr));
        if (!made) return false;
        return !owned(xcb_request_check(c_, xcb_randr_add_output_mode_checked(c_, output_, made->mode)));
    }

    // The size the output shows now.
    std::string shown()
    {
        auto crtc =
            owned(xcb_randr_get_crtc_info_reply(c_, xcb_randr_get_crtc_info(c_, crtc_, XCB_CURRENT_TIME), nullptr));
        return crtc ? std::to_string(crtc->width) + "x" + std::to_string(crtc->height) : "none";
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_randr_output_t output_ = 0;
    xcb_randr_crtc_t crtc_ = 0;
    bool ready_ = false;
};

}  // namespace winlibtest
