/*
 * Serves reads, writes and seeks over a window of a byte buffer, with a position counted from the
 * window's start. The window stays as it was handed in until write or bytes calls own, which cuts
 * the buffer down to it.
 */
#include "platform/SystemStream.h"

#include <algorithm>

namespace pw {

SystemStream::SystemStream(QByteArray bytes, qint64 begin, qint64 end)
    : bytes_(std::move(bytes)), begin_(begin), end_(end)
{
    Q_ASSERT(0 <= begin && begin <= end && end <= bytes_.size());
}

QByteArray SystemStream::read(qint64 size)
{
    qint64 n = std::clamp<qint64>(size, 0, this->size() - pos_);
    QByteArray out = bytes_.mid(begin_ + pos_, n);
    pos_ += n;
    return out;
}

void SystemStream::write(const QByteArray& data)
{
    // Must come first: afterwards begin_ is 0, so pos_ indexes bytes_ directly and the write can't
    // land outside the window.
    own();
    qint64 end = pos_ + data.size();
    if (end > bytes_.size()) bytes_.resize(end);
    std::copy(data.begin(), data.end(), bytes_.begin() + pos_);
    end_ = bytes_.size();
    pos_ = end;
}

bool SystemStream::seek(qint64 position)
{
    if (position < 0 || position > size()) return false;
    pos_ = position;
    return true;
}

const QByteArray& SystemStream::bytes() const
{
    own();
    return bytes_;
}

void SystemStream::own() const
{
    if (begin_ == 0 && end_ == bytes_.size()) return;
    bytes_ = bytes_.mid(begin_, end_ - begin_);
    begin_ = 0;
    end_ = bytes_.size();
}

}  // namespace pw
