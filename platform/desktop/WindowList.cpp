#include "platform/desktop/WindowList.h"

#include <QApplication>
#include <QWidget>
#include "platform/window/WidgetHost.h"

namespace pw::desktop {

namespace {

class QtWindowList final : public WindowList {
public:
    std::vector<ListedWindow> topLevelWindows() const override
    {
        std::vector<ListedWindow> out;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Qt counts menus and tool tips among the top-level widgets.
            if (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) continue;
            int32_t handle = static_cast<int32_t>(pw::window::WidgetHost::handleOf(widget));
            if (handle == 0) handle = static_cast<int32_t>(widget->internalWinId());
            out.push_back({handle, widget->windowTitle()});
        }
        return out;
    }
};

std::shared_ptr<WindowList>& installedWindowList()
{
    static std::shared_ptr<WindowList> list = std::make_shared<QtWindowList>();
    return list;
}

}  // namespace

namespace windows {

void install(std::shared_ptr<WindowList> list)
{
    installedWindowList() = list ? std::move(list) : std::make_shared<QtWindowList>();
}

void reset() { install(nullptr); }

std::vector<ListedWindow> topLevelWindows() { return installedWindowList()->topLevelWindows(); }

}  // namespace windows

}  // namespace pw::desktop
