#include "PackageFuzz.h"

#include "keelbase/storage/Storage.h"
#include "platform/Cp936.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdlib>
#include <functional>

namespace packagefuzz {

namespace {

using keelbase::Storage;
using pw::Variant;
namespace fmt = keelbase::storageformat;

const Variant kZlib{int32_t(keelbase::qoStorageFlagCompressed)};
const Variant kEnciphered{int32_t(keelbase::qoStorageFlagEnciphered)};

int32_t longAt(const QByteArray& bytes, qsizetype at)
{
    return bytes.size() >= at + 4 ? qFromLittleEndian<int32_t>(bytes.constData() + at) : 0;
}

// The first field of a plain directory; empty when it runs past the bytes.
QString passwordIn(const QByteArray& directory)
{
    if (directory.size() < 2) return {};
    const qsizetype length = qFromLittleEndian<uint16_t>(directory.constData());
    return directory.size() < 2 + length ? QString() : pw::cp936::decode(directory.mid(2, length));
}

// The plain directory block that a file's trailer points to, if it lies inside the file.
QByteArray directoryOf(const QByteArray& file)
{
    if (file.size() < fmt::kTrailerSize) return {};
    const fmt::Trailer t = fmt::decodeTrailer(fmt::cipherBlock(file.right(fmt::kTrailerSize)));
    if (t.directoryStart < 0 || t.directoryEnd < t.directoryStart || t.directoryEnd >= file.size()) return {};
    return fmt::cipherBlock(file.mid(t.directoryStart, t.directoryEnd - t.directoryStart + 1));
}

struct Prepared {
    QByteArray file;
    QString password;
    uint8_t mode = 0;
};

Prepared prepare(const uint8_t* data, size_t size)
{
    Prepared p;
    if (size == 0) return p;
    p.mode = data[0];
    QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (!(p.mode & kStructured)) {
        p.file = rest;
        if (p.mode & kOwnPassword) p.password = passwordIn(directoryOf(p.file));
        return p;
    }
    const uint32_t claimed = uint32_t(longAt(rest, 0));
    rest = rest.mid(4);
    const qsizetype dataLength = qsizetype(claimed % uint32_t(rest.size() + 1));
    const QByteArray directory = rest.mid(dataLength);
    p.file = rest.left(dataLength) + fmt::cipherBlock(directory);
    fmt::Trailer t;
    t.signature = fmt::kSignature;
    t.version = fmt::kVersion;
    // The directory's Count is its last field.
    t.itemCount = longAt(directory, directory.size() - 4);
    t.directoryStart = int32_t(dataLength);
    t.directoryEnd = int32_t(p.file.size() - 1);
    t.totalLength = int32_t(p.file.size() + fmt::kTrailerSize);
    t.crcFlag = (p.mode & kCrcFlag) ? 1 : 0;
    p.file += fmt::cipherBlock(fmt::encodeTrailer(t));
    if (p.mode & kOwnPassword) p.password = passwordIn(directory);
    return p;
}

// Reads every item in every way a caller can, and looks the list up by key.
int32_t readEvery(Storage& storage)
{
    const pw::Ref<keelbase::StorageItems> items = storage.Items();
    int32_t readable = 0;
    for (int32_t i = 0; i < items->Count(); ++i) {
        const pw::Ref<keelbase::StorageItem> item = items->fItemAt(i);
        const Variant key(item->SecretKey());
        const Variant bytes = item->Bytes(key);
        if (item->fGetOriginalSize() == 0 || bytes.array().isSized()) ++readable;
        if (bytes.array().isSized()) {
            item->Text(key);
            item->Stream(key);
            if (item->ItemType() == keelbase::qoStorageItemImage) item->Image(key);
        }
        Variant index(item->Key());
        items->IndexOf(index);
    }
    if (items->Count() > 0) items->Filter(items->fItemAt(0)->Key(), 0xFF);
    return readable;
}

const QString& packagePath()
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("fuzz.pgst"));
    return path;
}

}  // namespace

Outcome run(const uint8_t* data, size_t size)
{
    const Prepared input = prepare(data, size);
    const QString& path = packagePath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input.file) != input.file.size())
        std::abort();
    file.close();

    Outcome outcome;
    auto storage = pw::makeRef<Storage>();
    outcome.openResult = storage->OpenIt(path, Variant(input.password));
    if (outcome.openResult != keelbase::kOpenOk) return outcome;
    outcome.items = storage->Items()->Count();
    outcome.readable = readEvery(*storage);
    if (!(input.mode & kRewrite)) return outcome;

    bool flushed = false;
    try {
        if (outcome.items > 0) {
            const pw::Ref<keelbase::StorageItem> first = storage->Items()->fItemAt(0);
            first->LetSecretKey(first->SecretKey() + u'!');
        }
        storage->LetWithCrcCheck(true);
        storage->Flush();
        flushed = true;
    } catch (const pw::Error&) {
        // Refusing to write damaged data is fine; writing a package that does not reopen is not.
    }
    storage->CloseIt();
    outcome = {storage->OpenIt(path, Variant(input.password)), 0, 0};
    if (flushed && outcome.openResult != keelbase::kOpenOk) std::abort();
    if (outcome.openResult != keelbase::kOpenOk) return outcome;
    outcome.items = storage->Items()->Count();
    outcome.readable = readEvery(*storage);
    return outcome;
}

QByteArray structuredFrom(const QByteArray& package, uint8_t mode)
{
    const fmt::Trailer t = fmt::decodeTrailer(fmt::cipherBlock(package.right(fmt::kTrailerSize)));
    QByteArray input(1, char(mode | kStructured | (t.crcFlag == 1 ? kCrcFlag : 0)));
    char length[4];
    qToLittleEndian(t.directoryStart, length);
    return input.append(length, 4).append(package.left(t.directoryStart)).append(directoryOf(package));
}

std::vector<QByteArray> seeds()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray("a file item\n").repeated(20)) <= 0) std::abort();
    file.close();

    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const pw::Ref<pw::Picture> picture = pw::Picture::fromImage(image);
    QByteArray pseudoRandom(600, Qt::Uninitialized);
    for (qsizetype i = 0; i < pseudoRandom.size(); ++i) pseudoRandom[i] = char((i * 7919) >> 3);

    const auto write = [&](const QString& name, const QString& password, const std::function<void(Storage&)>& fill) {
        const QString path = folder.filePath(name);
        auto storage = pw::makeRef<Storage>();
        if (storage->OpenIt(path, Variant(password)) != keelbase::kOpenOk) std::abort();
        fill(*storage);
        storage->Flush();
        storage->CloseIt();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray packages[] = {
        write(QStringLiteral("empty.pgst"), {}, [](Storage&) {}),
        write(QStringLiteral("mixed.pgst"), {},
              [&](Storage& s) {
                  s.LetChunkSize(256);
                  s.LetWithCrcCheck(true);
                  s.AddByteArray(QStringLiteral("raw"), Variant::fromBytes(pseudoRandom));
                  s.AddText(QStringLiteral("文本"), QStringLiteral("超文本文档，页面与图片。").repeated(8), 3, {}, {},
                            kZlib);
                  s.AddByteArray(QStringLiteral("secret"), Variant::fromBytes("enciphered bytes"), {}, {}, {},
                                 kEnciphered, QStringLiteral("key"));
                  s.AddByteArray(QStringLiteral("empty"), Variant::fromBytes({}));
                  s.AddImage(QStringLiteral("picture"), picture, {}, {}, {}, kZlib);
                  s.AddFile(QStringLiteral("sub\\source.txt"), source);
              }),
        write(QStringLiteral("protected.pgst"), QStringLiteral("口令"),
              [&](Storage& s) {
                  s.LetChunkSize(0);
                  s.AddFile(QStringLiteral("whole"), source, 12, QStringLiteral("Pages"), QStringLiteral("memo"),
                            kZlib);
                  s.AddText(QStringLiteral("hidden"), QStringLiteral("secret text"), {}, {}, {}, kEnciphered,
                            QStringLiteral("钥匙"));
              }),
    };
    std::vector<QByteArray> out;
    for (const QByteArray& package : packages) {
        for (const uint8_t mode : {uint8_t(0), uint8_t(kRewrite)}) {
            out.push_back(QByteArray(1, char(mode | kOwnPassword)) + package);
            out.push_back(structuredFrom(package, mode | kOwnPassword));
        }
    }
    return out;
}

}  // namespace packagefuzz
