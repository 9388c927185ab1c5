#include "FlashFiles.h"

#include <QDir>
#include <QFileInfo>

#include <zlib.h>

namespace pagewright::web {

namespace {

// The resolved file of a relative name inside the folder, or empty.
QString confined(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty()) return {};
    if (name.contains(u'\\') || name.contains(QChar(0)) || name.startsWith(u'/')) return {};
    for (const QString& segment : name.split(u'/'))
        if (segment.isEmpty() || segment == u"." || segment == u"..") return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return {};
    const QFileInfo file(root + u'/' + name);
    const QString resolved = file.canonicalFilePath();
    if (resolved.isEmpty() || !resolved.startsWith(root + u'/')) return {};
    const QFileInfo target(resolved);
    if (!target.isFile() || target.size() > kLargestFile) return {};
    return resolved;
}

// The first bytes a zlib stream unpacks to (fewer when it ends or breaks).
QByteArray inflatedStart(const QByteArray& packed, qsizetype wanted)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    QByteArray out(wanted, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(wanted);
    while (z.avail_out > 0 && z.avail_in > 0 && inflate(&z, Z_SYNC_FLUSH) == Z_OK) {
    }
    out.truncate(wanted - qsizetype(z.avail_out));
    inflateEnd(&z);
    return out;
}

}  // namespace

bool movieUsesNetwork(const QByteArray& head)
{
    if (head.size() < 9 || head.mid(1, 2) != "WS") return false;
    // The file from offset 8 on, uncompressed: the stage's RECT, frame
    // rate and count, then the first tag.
    const QByteArray body = head[0] == 'F'   ? head.mid(8)
                            : head[0] == 'C' ? inflatedStart(head.mid(8), 64)
                                             : QByteArray();
    if (body.isEmpty()) return false;
    const int bits = uint8_t(body[0]) >> 3;
    const qsizetype at = (5 + 4 * bits + 7) / 8 + 4;
    if (at + 2 > body.size()) return false;
    const uint16_t tag = uint16_t(uint8_t(body[at]) | uint8_t(body[at + 1]) << 8);
    if (tag >> 6 != 69) return false;
    qsizetype start = at + 2, size = tag & 0x3F;
    if (size == 0x3F) {  // a long length: the flags follow it
        if (start + 4 > body.size()) return false;
        size = qsizetype(uint8_t(body[start])) | qsizetype(uint8_t(body[start + 1])) << 8 |
               qsizetype(uint8_t(body[start + 2])) << 16 | qsizetype(uint8_t(body[start + 3])) << 24;
        start += 4;
    }
    return size > 0 && start < body.size() && (uint8_t(body[start]) & 0x01) != 0;
}

FlashReach flashReach(bool usesNetwork, bool fetched, const QString& allowNetworking)
{
    const QString narrowed = allowNetworking.toLower();
    FlashReach reach;
    reach.network = (fetched || usesNetwork) && narrowed == u"all";
    reach.folder = !fetched && !usesNetwork && narrowed != u"none";
    return reach;
}

QString flashFileFor(const QString& part, const FlashFolders& folders)
{
    if (part.startsWith(QLatin1String("runtime/"))) return confined(folders.runtime, part.mid(8));
    if (part.startsWith(QLatin1String("movie/"))) return confined(folders.movie, part.mid(6));
    return {};
}

QByteArray stoppedAtLastFrame(const QByteArray& movie)
{
    constexpr int64_t kLargest = int64_t(64) << 20;
    if (movie.size() < 9 || movie.mid(1, 2) != "WS" || (movie[0] != 'F' && movie[0] != 'C')) return movie;
    auto u32 = [](const QByteArray& b, qsizetype at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const uint32_t length = u32(movie, 4);
    if (length <= 8 || length > kLargest) return movie;  // the stage RECT at 8 must be there
    QByteArray swf;
    if (movie[0] == 'C') {
        // qUncompress takes the expected size first, big-endian.
        const uint32_t body = length - 8;
        QByteArray packed;
        packed.append(char(body >> 24)).append(char(body >> 16)).append(char(body >> 8)).append(char(body));
        packed.append(movie.mid(8));
        const QByteArray rest = qUncompress(packed);
        if (rest.size() != qsizetype(body)) return movie;
        swf = movie.left(8) + rest;
        swf[0] = 'F';
    } else {
        if (movie.size() < qsizetype(length)) return movie;
        swf = movie.left(length);
    }
    const int bits = uint8_t(swf[8]) >> 3;
    qsizetype at = 8 + (5 + 4 * bits + 7) / 8 + 4;
    qsizetype lastShowFrame = -1;
    while (at + 2 <= swf.size()) {
        const uint16_t head = uint16_t(uint8_t(swf[at]) | uint8_t(swf[at + 1]) << 8);
        const int code = head >> 6;
        qsizetype size = head & 0x3F, start = at + 2;
        if (size == 0x3F) {
            if (start + 4 > swf.size()) return movie;
            size = u32(swf, start);
            start += 4;
        }
        if (size > swf.size() - start) return movie;
        if (code == 0) break;
        if (code == 1) lastShowFrame = at;
        at = start + size;
    }
    if (lastShowFrame < 0) return movie;
    // DoAction (12) of two bytes: Stop, end of actions.
    swf.insert(lastShowFrame, QByteArray("\x02\x03\x07\x00", 4));
    const uint32_t newLength = uint32_t(swf.size());
    for (int i = 0; i < 4; ++i) swf[4 + i] = char(newLength >> (8 * i));
    return swf;
}

QByteArray flashContentType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"wasm") return "application/wasm";
    if (suffix == u"js") return "text/javascript";
    if (suffix == u"swf") return "application/x-shockwave-flash";
    return "application/octet-stream";
}

}  // namespace pagewright::web
