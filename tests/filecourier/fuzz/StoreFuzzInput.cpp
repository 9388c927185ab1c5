/*
 * Turns a string of bytes into calls on the file store, its text readers or the login code, and
 * aborts the process when a check fails. The first byte picks the mode and a Reader deals out the
 * rest, giving zeros and empty texts once the input runs out. Store mode shares one Rig for the
 * life of the process, clears its root after each input and compares the sentinel folder with its
 * first snapshot. The seeds are written in the layout the Reader consumes, so operation codes and
 * field order must change in both places together.
 */
#include "StoreFuzzInput.h"

#include "filecourier/ChunkFormat.h"
#include "filecourier/FTP.h"
#include "filecourier/StorePath.h"
#include "keelbase/storage/CacheName.h"
#include "keelbase/storage/Scram.h"
#include "keelbase/storage/StoreText.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

#include <sys/stat.h>

namespace storefuzz {

namespace {

// A cursor over the caller's buffer, which it does not copy, so the buffer must outlive it.
// Reading past the end is allowed and yields zero bytes or short arrays.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    QByteArray bytes(size_t n)
    {
        // The inner min keeps the subtraction from wrapping below zero. With size 10 and at 8, a
        // request for 5 gives 2 bytes; at 10 it gives none.
        n = std::min(n, size - std::min(at, size));
        QByteArray out(reinterpret_cast<const char*>(data + at), qsizetype(n));
        at += n;
        return out;
    }
    // One length byte, taken modulo 48, then that many bytes: a length byte of 50 reads 2. Texts
    // are thus at most 47 bytes long.
    QString text() { return QString::fromUtf8(bytes(byte() % 48)); }
};

// Everything under a folder with its size and time.
QStringList snapshot(const QString& folder)
{
    QStringList lines;
    // A std::function, because the lambda has to call itself by name for subfolders.
    const std::function<void(const QString&)> walk = [&](const QString& at) {
        for (const QFileInfo& info :
             QDir(at).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            // lstat describes a link itself, not its target, so replacing a file by a link changes
            // the snapshot.
            struct stat st {};
            ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
            lines << info.filePath() + u' ' + QString::number(st.st_size) + u' ' + QString::number(st.st_mtim.tv_sec) +
                         u' ' + QString::number(st.st_mode);
            // Links are recorded but not entered, which keeps the walk inside the folder and out
            // of loops.
            if (info.isDir() && !info.isSymLink()) walk(info.filePath());
        }
    };
    walk(folder);
    return lines;
}

// Builds the root and the sentinel folder once and records how the sentinel looks before any store
// operation has run.
struct Rig {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/root");
    QString sentinel = dir.path() + QStringLiteral("/sentinel");
    QStringList sentinelSnapshot;
    Rig()
    {
        QDir().mkpath(root);
        QDir().mkpath(sentinel + QStringLiteral("/inner"));
        QFile f(sentinel + QStringLiteral("/inner/secret.txt"));
        if (f.open(QIODevice::WriteOnly)) f.write("sentinel");
        // Closed before the snapshot so that the written bytes are in the file and its size is
        // final.
        f.close();
        sentinelSnapshot = snapshot(sentinel);
    }
};

pw::Variant textArray(const QStringList& list)
{
    std::vector<pw::Variant> items;
    for (const QString& s : list) items.emplace_back(s);
    return pw::Variant(pw::Array::fromList(items, pw::vt::String));
}

void storeOperations(Reader& in)
{
    // Static, so the folders are made once and not for every input; the store object below is new
    // each time.
    static Rig rig;
    auto ftp = pw::makeRef<filecourier::FTP>(rig.root, QStringLiteral("fuzz"));
    // Links in the root that point outside it, made again for every input.
    const QByteArray link = QFile::encodeName(rig.root + QStringLiteral("/out"));
    ::symlink(QFile::encodeName(rig.sentinel).constData(), link.constData());
    // The cap of 32 bounds the work one input can cause.
    for (int step = 0; step < 32 && !in.done(); ++step) {
        const uint8_t op = in.byte() % 15;
        // The path is read for every operation, before the fields that belong to that operation
        // alone.
        const QString path = in.text();
        // Refusals arrive as pw::Error and are expected. Catching them per step lets the sequence
        // go on; any other exception escapes and ends the run.
        try {
            switch (op) {
                case 0: ftp->GetFile(path, int16_t(in.byte() % 4)); break;
                case 1: {
                    // The signed remainder gives -2 to 2, so negative chunk numbers occur too:
                    // byte 255 is -1 and stays -1.
                    const int16_t n = int16_t(int8_t(in.byte()) % 3);
                    ftp->UpLoadFile(path, pw::Variant::fromBytes(in.bytes(in.byte())), n);
                    break;
                }
                case 2: ftp->IsDirectoryExists(path); break;
                case 3: ftp->GetFiles(path); break;
                case 4: ftp->GetDirectories(path); break;
                case 5: ftp->CreateDirectory(path); break;
                case 6: ftp->CreateDirectories(textArray({path, in.text()})); break;
                case 7: ftp->DeleteDirectory(path); break;
                case 8: ftp->DeleteFile(path); break;
                case 9: ftp->DeleteDirectories(textArray({path, in.text()})); break;
                case 10: ftp->DeleteFiles(textArray({path, in.text()})); break;
                case 11: ftp->ClearDirectory(path); break;
                case 12: ftp->GetFileLength(path); break;
                case 13: ftp->GetFileLastWriteTime(path); break;
                default:
                    // Operation 14 wraps the bytes as a valid final chunk, so that files really
                    // come into being for the other operations; raw bytes from operation 1 seldom
                    // form one.
                    ftp->UpLoadFile(path, pw::Variant::fromBytes(filecourier::chunks::make(in.bytes(in.byte()), true, 0)),
                                    0);
                    break;
            }
        } catch (const pw::Error&) {
        }
    }
    if (snapshot(rig.sentinel) != rig.sentinelSnapshot) std::abort();  // something outside the root changed
    try {
        // Leaves an empty root for the next input. The sentinel is compared again afterwards,
        // because clearing also has to deal with the link that points there.
        ftp->ClearDirectory(QString());
    } catch (const pw::Error&) {
    }
    if (snapshot(rig.sentinel) != rig.sentinelSnapshot) std::abort();
}

void readers(Reader& in)
{
    // Asking for the full size is capped at what remains, so this takes the whole input.
    const QByteArray rest = in.bytes(in.size);
    const QString text = QString::fromUtf8(rest);
    keelbase::storeText::readListingEntry(text);
    keelbase::storeText::readTimeText(text);
    filecourier::chunks::parse(rest);
    filecourier::storePath::partsOf(text);
    const QString suffix = keelbase::cacheName::suffixOf(text);
    const QString name = keelbase::cacheName::fileName(text, 1, text);
    // Whatever the text, the name built from it must be recognised as a cache file name and hold
    // no separator that could lead into another folder.
    if (!keelbase::cacheName::isCacheFileName(name) || name.contains(u'/') || name.contains(u'\\')) std::abort();
    (void)suffix;
}

void login(Reader& in)
{
    // The first line serves as the opening message and the second as the closing one, for both the
    // server and the client half. A missing line becomes an empty text.
    const QList<QByteArray> parts = in.bytes(in.size).split('\n');
    const QString a = QString::fromUtf8(parts.value(0)), b = QString::fromUtf8(parts.value(1));
    namespace scram = keelbase::scram;
    scram::saslPrep(a);
    scram::unescapeUserName(a);
    if (const auto first = scram::parseClientFirst(a)) {
        const scram::ServerExchange server(*first, QByteArray("salt"), 4096, QStringLiteral("srv"));
        server.finish(b, QByteArray(32, 'k'), QByteArray(32, 's'));
    }
    scram::ClientExchange client(QStringLiteral("user"), QStringLiteral("pencil"), QStringLiteral("abc"));
    // Only counts at the floor: the key derivation is the slow part.
    QString serverFirst = a;
    // Everything from the first i= on is replaced, so "r=abc,i=999999" becomes "r=abc,i=4096". A
    // message without i= goes through unchanged.
    if (serverFirst.contains(QStringLiteral("i="))) serverFirst = serverFirst.section(QStringLiteral("i="), 0, 0) + QStringLiteral("i=4096");
    client.clientFinal(serverFirst);
    client.verifyServerFinal(b);
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    // An empty input has no mode byte to read.
    if (size == 0) return;
    Reader in{data + 1, size - 1};
    switch (data[0] % 3) {
        case 0: storeOperations(in); break;
        case 1: readers(in); break;
        default: login(in); break;
    }
}

std::vector<QByteArray> seeds()
{
    // Writes one operation as Reader takes it: code, path length, path, then the extra fields.
    // Paths must stay under 48 bytes, or the modulo in text would cut them and shift all that
    // follows.
    auto op = [](uint8_t code, const QByteArray& path, const QByteArray& extra = {}) {
        return QByteArray(1, char(code)) + char(path.size()) + path + extra;
    };
    const QByteArray chunk = filecourier::chunks::make("data", true, 1700000000);
    std::vector<QByteArray> out;
    // Creates a folder, uploads a file into it, lists it, reads it back and clears the root, so
    // each step finds what the one before it left.
    out.push_back(QByteArray(1, '\0') + op(5, "a\\b") + op(14, "a\\b\\f.pg", QByteArray(1, 4) + "page") +
                  op(3, "a\\b") + op(0, "a\\b\\f.pg", QByteArray(1, 0)) + op(11, ""));
    // The chunk is 4 + 9 = 13 bytes long, so its size fits the single length byte. The remaining
    // steps aim at paths above the root or through the link.
    out.push_back(QByteArray(1, '\0') + op(1, "x.pg", QByteArray(1, 0) + char(chunk.size()) + chunk) +
                  op(8, "..\\x.pg") + op(7, "out") + op(9, "out\\inner") + op(11, "out") + op(10, "out\\inner\\secret.txt"));
    out.push_back(QByteArray(1, '\1') + "x\\a.pg|2023-11-14 22:13:20");
    out.push_back(QByteArray(1, '\1') + "a.x/../../b.PG");
    out.push_back(QByteArray(1, '\2') + "n,,n=user,r=abc\nc=biws,r=abcsrv,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
    out.push_back(QByteArray(1, '\2') + "r=abcdef,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096\nv=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");
    return out;
}

}  // namespace storefuzz
