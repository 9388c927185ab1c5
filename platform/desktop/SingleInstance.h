#pragma once
// One running instance per user: the first start holds a lock file and
// listens on a local socket beside it; a later start hands its file name to
// it and ends. The hand-over frame is a 32-bit little-endian byte count and
// that many bytes of UTF-8; the receiver answers one byte as soon as the
// frame is whole and hands the text on at a later turn of its event loop,
// so a modal window opened for it never holds the sender. Only our own
// processes exchange these bytes; nothing is stored.

#include "platform/desktop/Api.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;
class QLocalServer;

namespace pw::desktop::instance {

// The longest text a frame may carry (a path of 4,096 characters, each up
// to four bytes, with room to spare).
inline constexpr qint32 kMaxHandOverBytes = 1 << 16;

PW_DESKTOP_API QByteArray encodeHandOver(const QString& text);

enum class FrameStatus { Incomplete, Complete, Refused };
struct FrameRead {
    FrameStatus status = FrameStatus::Incomplete;
    QString text;  // when Complete
};
// The frame at the start of bytes: Incomplete while bytes may still grow
// into one; Refused for a count past kMaxHandOverBytes, bytes that are not
// UTF-8, and anything after the frame.
PW_DESKTOP_API FrameRead readHandOver(QByteArrayView bytes);

class PW_DESKTOP_API InstanceChannel {
public:
    virtual ~InstanceChannel() = default;
    // Takes the lock; true for the first instance, which keeps it as long as
    // the channel lives. A lock left by a process that has ended is taken
    // over.
    virtual bool becomeFirst() = 0;
    // Receives hand-overs (after becomeFirst); the handler runs on the
    // calling thread's event loop. False when the socket cannot be made.
    virtual bool listen(std::function<void(const QString&)> handler) = 0;
    // Hands text to the first instance and waits for its acknowledgement at
    // most timeoutMs in all. False when none came.
    virtual bool send(const QString& text, int timeoutMs) = 0;
};

// The lock file folder/lockName and the socket folder/serverName, the
// socket open to this user only.
class PW_DESKTOP_API LocalInstanceChannel : public InstanceChannel {
public:
    LocalInstanceChannel(const QString& folder, const QString& lockName, const QString& serverName);
    ~LocalInstanceChannel() override;
    bool becomeFirst() override;
    bool listen(std::function<void(const QString&)> handler) override;
    bool send(const QString& text, int timeoutMs) override;
    QString lockPath() const;
    QString serverPath() const;

private:
    QString folder_, lockName_, serverName_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

// In-process stand-in for tests: channels made over one hub share the lock
// and the listener; a send reaches the listener as the real one does.
struct FakeInstanceHub {
    bool taken = false;
    std::function<void(const QString&)> handler;
    QStringList sent;  // every text sent, in order
};
class PW_DESKTOP_API FakeInstanceChannel : public InstanceChannel {
public:
    explicit FakeInstanceChannel(std::shared_ptr<FakeInstanceHub> hub) : hub_(std::move(hub)) {}
    ~FakeInstanceChannel() override;
    bool becomeFirst() override;
    bool listen(std::function<void(const QString&)> handler) override;
    bool send(const QString& text, int timeoutMs) override;

private:
    std::shared_ptr<FakeInstanceHub> hub_;
    bool first_ = false;
};

}  // namespace pw::desktop::instance
