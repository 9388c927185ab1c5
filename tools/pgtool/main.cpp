// pgtool: lists, reads, adds and removes the items of a package file, and
// prints or rewrites a page file.
//
//   pgtool ls PACKAGE [--password P]
//   pgtool cat PACKAGE KEY [--password P] [--secret S]
//   pgtool add PACKAGE KEY FILE [--flags 0|1|2] [--secret S] [--chunk N] [--crc] [--password P]
//   pgtool rm PACKAGE KEY [--password P]
//   pgtool dump PAGEFILE [--root DIR]
//   pgtool resave PAGEFILE OUT [--root DIR]
//   pgtool render PAGEFILE OUT.png [--root DIR] [--edit] [--host WxH]
//
// Exit status: 0 when done; the open result (2, 3, 4, 6 or 7) when the
// package cannot be opened; 1 for any other failure. Every failure writes
// one line to stderr, which never holds a password or secret key. Only
// `add` creates a package; the others refuse a missing one.

#include "PageDump.h"
#include "PageRender.h"

#include "keelbase/core/Paths.h"
#include "keelbase/storage/Storage.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

using keelbase::Storage;
using pw::Variant;

constexpr int kFailed = 1;

// Ends the command with this status and one line on stderr.
struct Exit {
    int status;
    QString message;
};

[[noreturn]] void fail(const QString& message, int status = kFailed) { throw Exit{status, message}; }

QString shown(const QString& text) { return u'"' + text + u'"'; }

// Keys and paths come from the user or the package: keep the message on one line.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = u'?';
    return text;
}

// Text from the package shown on a terminal: control and formatting
// characters (line breaks, tabs, escape sequences, direction overrides)
// are written as \xHH or \uHHHH, so one key is always one line.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control)
            out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else if (category == QChar::Other_Format || category == QChar::Separator_Line ||
                 category == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

struct Shape {
    const char* name;
    qsizetype positionals;
    QStringList options;
    const char* usage;
};

const Shape kShapes[] = {
    {"ls", 1, {"--password"}, "pgtool ls PACKAGE [--password P]"},
    {"cat", 2, {"--password", "--secret"}, "pgtool cat PACKAGE KEY [--password P] [--secret S]"},
    {"add",
     3,
     {"--flags", "--secret", "--chunk", "--crc", "--password"},
     "pgtool add PACKAGE KEY FILE [--flags 0|1|2] [--secret S] [--chunk N] [--crc] [--password P]"},
    {"rm", 2, {"--password"}, "pgtool rm PACKAGE KEY [--password P]"},
    {"dump", 1, {"--root"}, "pgtool dump PAGEFILE [--root DIR]"},
    {"resave", 2, {"--root"}, "pgtool resave PAGEFILE OUT [--root DIR]"},
    {"render", 2, {"--root", "--edit", "--host"}, "pgtool render PAGEFILE OUT.png [--root DIR]"},
};

struct Args {
    QString command;
    QStringList positionals;
    std::map<QString, QString> options;

    std::optional<QString> option(const char* name) const
    {
        const auto it = options.find(QString::fromLatin1(name));
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
    bool has(const char* name) const { return option(name).has_value(); }
};

// An argument as text. Bytes that are not UTF-8 would decode to another
// name (replacement characters), so another file would be read or made.
QString argument(const char* bytes, int position)
{
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != QByteArrayView(bytes))
        fail(QStringLiteral("argument %1 is not valid UTF-8; use a name the system shows as text").arg(position));
    return text;
}

// Option values are never echoed: they may be passwords.
Args parse(int argc, char** argv)
{
    if (argc < 2) fail(QStringLiteral("no command; run pgtool --help"));
    Args args;
    args.command = argument(argv[1], 1);
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (args.command == QLatin1String(s.name)) shape = &s;
    if (!shape) fail(QStringLiteral("unknown command %1; run pgtool --help").arg(shown(args.command)));
    for (int i = 2; i < argc; ++i) {
        const QString word = argument(argv[i], i);
        if (!word.startsWith(u"--")) {
            args.positionals << word;
        } else if (!shape->options.contains(word)) {
            // Only the name: "--password=P" must not show P.
            fail(QStringLiteral("%1 takes no option %2").arg(args.command, shown(word.section(u'=', 0, 0))));
        } else if (word == u"--crc" || word == u"--edit") {
            args.options[word] = QString();
        } else if (i + 1 == argc) {
            fail(QStringLiteral("%1 needs a value").arg(word));
        } else {
            args.options[word] = QString::fromUtf8(argv[++i]);
        }
    }
    if (args.positionals.size() != shape->positionals) fail(QStringLiteral("usage: ") + QLatin1String(shape->usage));
    return args;
}

int32_t number(const Args& args, const char* name, int32_t fallback, int32_t low, int32_t high)
{
    const std::optional<QString> text = args.option(name);
    if (!text) return fallback;
    bool ok = false;
    const int32_t value = text->toInt(&ok);
    if (!ok || value < low || value > high)
        fail(QStringLiteral("%1 takes a whole number from %2 to %3").arg(QLatin1String(name)).arg(low).arg(high));
    return value;
}

Variant optionalText(const std::optional<QString>& text) { return text ? Variant(*text) : Variant::missing(); }

void writeOut(const QByteArray& bytes)
{
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        fail(QStringLiteral("cannot write to standard output"));
}

pw::Ref<keelbase::StorageItem> itemOf(Storage& storage, const QString& key)
{
    Variant index(key);
    pw::Ref<keelbase::StorageItem> item = storage.Items()->Item(index);
    if (!item) fail(QStringLiteral("no item %1 in the package").arg(shown(key)));
    return item;
}

void list(Storage& storage)
{
    const pw::Ref<keelbase::StorageItems> items = storage.Items();
    QByteArray out;
    for (int32_t i = 0; i < items->Count(); ++i) {
        const keelbase::qoStorageRecordInfoType& r = items->fItemAt(i)->fGetRecord();
        const QStringList fields{r.Key,
                                 QString::number(r.Type),
                                 QString::number(r.Flags),
                                 QString::number(r.OriginalSize),
                                 QString::number(r.CompressedSize),
                                 QString::number(r.CompressedSections.Count),
                                 r.CRC};
        QStringList shownFields;
        for (const QString& field : fields) shownFields << escaped(field);
        out += shownFields.join(u'\t').toUtf8() + '\n';
    }
    writeOut(out);
}

// Written a run of chunks at a time: memory stays near one run whatever
// the item's size.
void cat(Storage& storage, const Args& args)
{
    const QString key = args.positionals[1];
    const pw::Ref<keelbase::StorageItem> item = itemOf(storage, key);
    if (item->fGetOriginalSize() == 0) return;
    bool written = true;
    const bool read = item->fReadPieces(optionalText(args.option("--secret")), [&](const char* data, int64_t size) {
        written = std::fwrite(data, 1, size_t(size), stdout) == size_t(size);
        return written;
    });
    if (!written) fail(QStringLiteral("cannot write to standard output"));
    if (!read)
        fail(QStringLiteral("item %1 gives no data: wrong secret key, CRC mismatch or damaged data").arg(shown(key)));
}

// The most a package can hold: its offsets are 32-bit.
constexpr int64_t kPackageRoom = std::numeric_limits<int32_t>::max();

// Reads the regular file behind path in bounded pieces. A FIFO, device or
// directory is refused before anything is read (opening without blocking,
// so a FIFO with no writer cannot hang the tool), and so is a file larger
// than room, or one that grows past it while being read.
QByteArray readSource(const QString& path, int64_t room)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail(QStringLiteral("cannot read %1").arg(shown(path)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        fail(QStringLiteral("%1 is not a regular file").arg(shown(path)));
    const auto tooLarge = [&] {
        fail(QStringLiteral("%1 is larger than a package can hold (%2 bytes)").arg(shown(path)).arg(room));
    };
    if (info.st_size > room) tooLarge();
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(QStringLiteral("cannot read %1").arg(shown(path)));
        if (got == 0) break;
        if (bytes.size() + got > room) tooLarge();
        bytes.append(piece, qsizetype(got));
    }
    return bytes;
}

void add(Storage& storage, const Args& args, const QByteArray& bytes)
{
    const QString key = args.positionals[1];
    const int32_t flags = number(args, "--flags", keelbase::qoStorageFlagRaw, 0, 2);
    const int32_t chunk = number(args, "--chunk", storage.ChunkSize(), 0, std::numeric_limits<int32_t>::max());
    if (storage.Items()->Contains(key)) fail(QStringLiteral("the package already has an item %1").arg(shown(key)));
    if (!storage.AddByteArray(key, Variant::fromBytes(bytes), Variant::missing(), Variant::missing(),
                              Variant::missing(), Variant(flags), optionalText(args.option("--secret"))))
        fail(QStringLiteral("cannot add item %1: the key or secret key is too long, or the package is full")
                 .arg(shown(key)));
    storage.LetChunkSize(chunk);
    if (args.has("--crc")) storage.LetWithCrcCheck(true);
    storage.Flush();
}

void remove(Storage& storage, const Args& args)
{
    const QString key = args.positionals[1];
    itemOf(storage, key);
    storage.Items()->Remove(key);
    storage.Flush();
}

// --edit, and --host WxH (each side a whole number from 1 to 32767).
pgtool::RenderOptions renderOptions(const Args& args)
{
    pgtool::RenderOptions options;
    options.edit = args.has("--edit");
    if (const std::optional<QString> host = args.option("--host")) {
        const QStringList sides = host->split(u'x');
        bool okW = false, okH = false;
        const int w = sides.size() == 2 ? sides[0].toInt(&okW) : 0;
        const int h = sides.size() == 2 ? sides[1].toInt(&okH) : 0;
        if (!okW || !okH || w < 1 || h < 1 || w > 32767 || h > 32767)
            fail(QStringLiteral("--host takes WIDTHxHEIGHT, each a whole number from 1 to 32767"));
        options.host = QSize(w, h);
    }
    return options;
}

// The page as an opaque RGB PNG, written whole or not at all.
void render(const pw::Ref<sheetcraft::Page>& page, const QString& path, const QString& out,
            const pgtool::RenderOptions& options)
{
    QImage image;
    try {
        image = pgtool::renderPage(page, options);
    } catch (const pw::Error& e) {
        fail(QStringLiteral("cannot render %1: %2").arg(shown(path), e.description()));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || !keelbase::paths::writeFileAtomically(out, png))
        fail(QStringLiteral("cannot write %1").arg(shown(out)));
}

// dump, resave and render: the page reader with the process-wide provider
// rooted at --root, so relative paths read and write against the same
// folder.
int pageCommand(const Args& args, int argc, char** argv)
{
    // Drawing needs fonts, so render runs a GUI application, always on the
    // offscreen platform: it needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (args.command == u"render") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own notes (a missing runtime folder, font fallbacks) are not
        // the tool's: a failure stays one line on stderr.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QString path = args.positionals[0];
    sheetcraft::uiStatic()->DataProvider()->LoadPath(args.option("--root").value_or(keelbase::paths::dataRoot()));
    const sheetcraft::modCreator::PageFileRead read = sheetcraft::modCreator::readPageFile(path, true);
    if (!read.page) {
        const int status =
            read.problem == sheetcraft::modCreator::PageFileProblem::PackageRefused ? read.openResult : kFailed;
        const QString why =
            read.problem == sheetcraft::modCreator::PageFileProblem::PackageRefused
                ? QStringLiteral("%1 (result %2)")
                      .arg(sheetcraft::modCreator::problemText(read, sheetcraft::modCreator::Wording::Tool))
                      .arg(read.openResult)
                : sheetcraft::modCreator::problemText(read, sheetcraft::modCreator::Wording::Tool);
        fail(QStringLiteral("cannot read %1 as a page: %2").arg(shown(path), why), status);
    }
    // What the page read without, one escaped line each; the page itself read.
    for (const sheetcraft::ReadDamage& d : read.damage) {
        const QString line = QStringLiteral("pgtool: damaged: %1 %2 record %3: %4\n")
                                 .arg(pgtool::quoted(d.objectClass).chopped(1).mid(1), pgtool::quoted(d.guid),
                                      pgtool::quoted(d.record), pgtool::quoted(d.reason).chopped(1).mid(1));
        std::fputs(line.toUtf8().constData(), stderr);
    }
    if (args.command == u"dump") {
        pgtool::writePageDump(read.page, [](QStringView piece) { writeOut(piece.toUtf8()); });
    } else if (args.command == u"render") {
        render(read.page, path, args.positionals[1], renderOptions(args));
    } else {
        const QString out = args.positionals[1];
        try {
            sheetcraft::modCreator::writePageFile(out, read.page, read.thumbnail);
        } catch (const pw::Error& e) {
            fail(QStringLiteral("cannot write %1: %2").arg(shown(out), e.description()));
        }
    }
    return std::fflush(stdout) == 0 ? 0 : (std::fputs("pgtool: cannot write to standard output\n", stderr), kFailed);
}

int run(int argc, char** argv)
{
    if (argc == 2 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        for (const Shape& shape : kShapes) std::printf("%s\n", shape.usage);
        std::printf("  render also takes --edit (edit mode) and --host WxH (the host window's size)\n");
        return 0;
    }
    const Args args = parse(argc, argv);
    const QString path = args.positionals[0];
    if (args.command == u"dump" || args.command == u"resave" || args.command == u"render") {
        if (!QFileInfo::exists(path)) fail(QStringLiteral("cannot open %1: no such file").arg(shown(path)));
        return pageCommand(args, argc, argv);
    }
    const QFileInfo package(path);
    if (args.command != u"add" && !package.exists())
        fail(QStringLiteral("cannot open %1: no such file").arg(shown(path)));
    // The source is read before the package is touched, so a refused or
    // interrupted add leaves no new package behind.
    QByteArray source;
    if (args.command == u"add") source = readSource(args.positionals[2], kPackageRoom - package.size());
    auto storage = pw::makeRef<Storage>();
    const int32_t opened = storage->OpenIt(path, optionalText(args.option("--password")));
    if (opened != keelbase::kOpenOk)
        fail(QStringLiteral("cannot open %1: %2 (result %3)")
                 .arg(shown(path), sheetcraft::modCreator::openResultText(opened, sheetcraft::modCreator::Wording::Tool))
                 .arg(opened),
             opened);
    try {
        if (args.command == u"ls") list(*storage);
        if (args.command == u"cat") cat(*storage, args);
        if (args.command == u"add") add(*storage, args, source);
        if (args.command == u"rm") remove(*storage, args);
    } catch (const pw::Error& e) {
        fail(QStringLiteral("%1 failed: %2").arg(args.command, e.description()));
    }
    storage->CloseIt();
    return std::fflush(stdout) == 0 ? 0 : (std::fputs("pgtool: cannot write to standard output\n", stderr), kFailed);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const Exit& e) {
        std::fprintf(stderr, "pgtool: %s\n", qUtf8Printable(oneLine(e.message)));
        return e.status;
    }
}
