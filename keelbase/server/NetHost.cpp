#include "keelbase/server/NetHost.h"

#include "keelbase/core/ThreadState.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QThread>

#include <typeindex>

namespace keelbase {

namespace {
const pw::ClassRegistration winsockClass{"Keelbase", "Winsock",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<Winsock>()); }};

// Ends the application thread's host while its event loop's objects still exist.
void endApplicationHost()
{
    if (ThreadState::ended()) return;
    ThreadState::current().tables.erase(std::type_index(typeid(NetHost)));
}
}  // namespace

NetHost::NetHost()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) qAddPostRoutine(&endApplicationHost);
}

NetHost::~NetHost()
{
    for (const pw::Ref<Winsock>& socket : free_) socket->Close();
}

NetHost& NetHost::current() { return *threadTable<NetHost>(); }

void NetHost::InitialSocketsPool(int32_t count)
{
    if (poolMade_ || count < 0) return;
    free_.clear();
    for (int32_t i = 1; i <= count; ++i) {
        auto socket = pw::makeRef<Winsock>();
        socket->LetName(u"Socket"_qs + QString::number(i));
        free_.push_back(std::move(socket));
    }
    poolMade_ = true;
}

pw::Ref<Winsock> NetHost::GetSocket()
{
    if (!poolMade_) InitialSocketsPool(kDefaultPoolSize);
    if (free_.empty()) pw::raise(kPoolFull, QString(), u"Socket线程池已满。"_qs);
    pickFirst_ = !pickFirst_;
    pw::Ref<Winsock> socket;
    if (pickFirst_) {
        socket = std::move(free_.front());
        free_.pop_front();
    } else {
        socket = std::move(free_.back());
        free_.pop_back();
    }
    return socket;
}

void NetHost::GiveBackSocket(const pw::Ref<Winsock>& socket)
{
    if (!socket) return;
    socket->Close();
    free_.push_back(socket);
}

}  // namespace keelbase
