#include "platform/window/FakeHost.h"

namespace pw::window {

FakeHost::FakeHost(const QString& className, std::shared_ptr<HostWindow> parent, QPoint pos)
    : HostWindow(className, std::move(parent)), pos_(pos)
{
}

std::shared_ptr<FakeHost> FakeHost::create(const QString& className, QSize windowSize, QPoint pos,
                                           std::shared_ptr<HostWindow> parent)
{
    std::shared_ptr<FakeHost> host(new FakeHost(className, std::move(parent), pos));
    host->setOwnProcedure([raw = host.get()](const Message& m) {
        raw->received_.push_back(m);
        return raw->answer_;
    });
    host->registerSelf();
    host->resize(windowSize);
    return host;
}

FakeHost::~FakeHost() { destroy(); }

QPoint FakeHost::clientOrigin() const
{
    auto p = parent();
    return p ? p->clientOrigin() + pos_ : pos_;
}

}  // namespace pw::window
