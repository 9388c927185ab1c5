#pragma once
// A seekable in-memory byte stream: what the system hands out where it would
// give a platform stream object (memory streams' ToIStream, package items'
// Stream), and what objects that save themselves write into.

#include "platform/Api.h"
#include "platform/Object.h"

#include <QByteArray>

namespace pw {

class PW_PLATFORM_API SystemStream : public virtual Object {
public:
    SystemStream() = default;
    explicit SystemStream(QByteArray bytes) : bytes_(std::move(bytes)) {}

    // Reads up to size bytes from the position on; the position moves past them.
    QByteArray read(qint64 size);
    // Writes at the position, growing the stream as needed; the position is
    // left after the bytes written.
    void write(const QByteArray& data);
    // Positions outside 0..size() are refused.
    bool seek(qint64 position);
    qint64 pos() const { return pos_; }
    qint64 size() const { return bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};

// An object that can save itself into a stream (pictures, record sets).
class PW_PLATFORM_API IPersistStream : public virtual Object {
public:
    virtual void Save(SystemStream& stream) = 0;
};

}  // namespace pw
