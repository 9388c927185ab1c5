#include "keelbase/server/SideRecord.h"

#include "platform/Error.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace keelbase {

namespace {
constexpr qsizetype kFixedBytes = 33;  // every field but the two texts and the table

void littleEndian(QDataStream& s)
{
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

QByteArray textBytes(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > 255) pw::raise(pw::err::kOverflow, u"SideRecord"_qs);
    return bytes;
}
}  // namespace

std::optional<SideRecord> SideRecord::start(int32_t fileSize, int32_t blockSize, pw::Date fileTime)
{
    if (blockSize < 1 || fileSize < 0) return std::nullopt;
    SideRecord r;
    r.fileTime = fileTime;
    r.fileSize = fileSize;
    r.blockSize = blockSize;
    r.received.assign(size_t((int64_t(fileSize) + blockSize - 1) / blockSize), 0);
    return r;
}

qsizetype SideRecord::tableOffset() const { return kFixedBytes + server.toUtf8().size() + file.toUtf8().size(); }

int32_t SideRecord::fullCount(int32_t block) const
{
    return int32_t(std::min<int64_t>(blockSize, int64_t(fileSize) - int64_t(block) * blockSize));
}

bool SideRecord::isComplete() const
{
    for (int32_t i = 0; i < blockCount(); ++i)
        if (received[size_t(i)] < fullCount(i)) return false;
    return true;
}

bool SideRecord::count(QFile& side, int64_t position, int64_t n)
{
    const int64_t back = side.pos();
    const auto patch = [&side](qsizetype offset, int32_t value) {
        char bytes[4];
        qToLittleEndian<int32_t>(value, bytes);
        return side.seek(offset) && side.write(bytes, 4) == 4;
    };
    bool ok = position >= 0 && position + n <= fileSize;
    while (n > 0 && ok) {
        const int64_t b = position / blockSize;
        const int64_t take = std::min(n, (b + 1) * blockSize - position);
        int32_t& held = received[size_t(b)];
        const int32_t before = held;
        held = int32_t(std::min<int64_t>(held + take, fullCount(int32_t(b))));
        totalReceived += held - before;
        ok = patch(tableOffset() + 4 * b, held) && patch(kTotalOffset, totalReceived);
        position += take;
        n -= take;
    }
    return side.flush() && side.seek(back) && ok;
}

QByteArray SideRecord::write() const
{
    const QByteArray first = textBytes(server);
    const QByteArray second = textBytes(file);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    littleEndian(s);
    s << int16_t(0) << totalReceived << uint8_t(0) << int32_t(kFixedBytes + first.size() + second.size());
    s << uint8_t(first.size());
    s.writeRawData(first.constData(), int(first.size()));
    s << uint8_t(second.size());
    s.writeRawData(second.constData(), int(second.size()));
    s << fileTime.days << fileSize << blockSize << blockCount();
    for (int32_t n : received) s << n;
    return out;
}

std::optional<SideRecord> SideRecord::read(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QDataStream s(&copy, QIODevice::ReadOnly);
    littleEndian(s);
    SideRecord r;
    int16_t marker = 0;
    uint8_t flag = 0;
    int32_t table = 0;
    s >> marker >> r.totalReceived >> flag >> table;
    QByteArray texts[2];
    for (QByteArray& text : texts) {
        uint8_t length = 0;
        s >> length;
        text.resize(length);
        if (s.readRawData(text.data(), length) != length) return std::nullopt;
    }
    r.server = QString::fromUtf8(texts[0]);
    r.file = QString::fromUtf8(texts[1]);
    int32_t count = 0;
    s >> r.fileTime.days >> r.fileSize >> r.blockSize >> count;
    if (s.status() != QDataStream::Ok || table != kFixedBytes + texts[0].size() + texts[1].size()) return std::nullopt;
    if (r.fileSize < 0 || r.blockSize < 1 || count != (int64_t(r.fileSize) + r.blockSize - 1) / r.blockSize)
        return std::nullopt;
    if (bytes.size() < table + int64_t(count) * 4) return std::nullopt;
    r.received.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t& n = r.received[size_t(i)];
        s >> n;
        if (n < 0 || n > r.fullCount(i)) return std::nullopt;
    }
    if (s.status() != QDataStream::Ok) return std::nullopt;
    return r;
}

}  // namespace keelbase
