#include "platform/SystemStream.h"

#include <algorithm>

namespace pw {

QByteArray SystemStream::read(qint64 size)
{
    qint64 n = std::clamp<qint64>(size, 0, bytes_.size() - pos_);
    QByteArray out = bytes_.mid(pos_, n);
    pos_ += n;
    return out;
}

void SystemStream::write(const QByteArray& data)
{
    qint64 end = pos_ + data.size();
    if (end > bytes_.size()) bytes_.resize(end);
    std::copy(data.begin(), data.end(), bytes_.begin() + pos_);
    pos_ = end;
}

bool SystemStream::seek(qint64 position)
{
    if (position < 0 || position > bytes_.size()) return false;
    pos_ = position;
    return true;
}

}  // namespace pw
