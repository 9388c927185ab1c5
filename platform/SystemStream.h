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
    explicit SystemStream(QByteArray bytes) : bytes_(std::move(bytes)), end_(bytes_.size()) {}
    // The stream of bytes[begin, end), sharing bytes instead of copying
    // them, so that a reader can hand out the rest of a large buffer for
    // each object it reads. Writing, or asking for bytes(), gives the stream
    // a copy of its own.
    SystemStream(QByteArray bytes, qint64 begin, qint64 end);

    // Reads up to size bytes from the position on; the position moves past them.
    QByteArray read(qint64 size);
    // Writes at the position, growing the stream as needed; the position is
    // left after the bytes written.
    void write(const QByteArray& data);
    // Positions outside 0..size() are refused.
    bool seek(qint64 position);
    qint64 pos() const { return pos_; }
    qint64 size() const { return end_ - begin_; }
    const QByteArray& bytes() const;

private:
    // Makes bytes_ hold exactly the stream's bytes.
    void own() const;

    mutable QByteArray bytes_;
    mutable qint64 begin_ = 0;
    mutable qint64 end_ = 0;
    qint64 pos_ = 0;
};

// An object that can save itself into a stream (pictures, record sets).
class PW_PLATFORM_API IPersistStream : public virtual Object {
public:
    virtual void Save(SystemStream& stream) = 0;
};

}  // namespace pw
