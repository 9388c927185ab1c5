#pragma once
// Shared by the package tests: a small package encoder written apart from the
// library's writer, so that tests can check the writer's bytes and make
// damaged and hostile packages field by field.

#include "keelbase/storage/modCrypt.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <bit>
#include <optional>
#include <vector>

namespace pkgtest {

inline constexpr char kSignature[] = "01B12627A51C494E822915F185A1F850";

struct Out {
    QByteArray b;
    Out& i16(int16_t v)
    {
        char x[2];
        qToLittleEndian(v, x);
        b.append(x, 2);
        return *this;
    }
    Out& i32(int32_t v)
    {
        char x[4];
        qToLittleEndian(v, x);
        b.append(x, 4);
        return *this;
    }
    Out& f64(double v)
    {
        char x[8];
        qToLittleEndian(std::bit_cast<uint64_t>(v), x);
        b.append(x, 8);
        return *this;
    }
    // A text as stored: 16-bit byte count, then the bytes.
    Out& text(const QByteArray& bytes) { return i16(int16_t(uint16_t(bytes.size()))).raw(bytes); }
    Out& raw(const QByteArray& bytes)
    {
        b.append(bytes);
        return *this;
    }
};

struct Chunk {
    int32_t orig = 0;
    int32_t stored = 0;
};

// One item record. By default the chunk table is written as the format's
// writer does; the overrides make malformed tables.
struct Rec {
    QByteArray guid = "{00000000-0000-0000-0000-000000000000}";
    QByteArray key = "A";
    int32_t type = 1;
    int32_t itemData = 0;
    double created = 0, modified = 0;
    QByteArray category, memo;
    int32_t flags = 0;
    QByteArray crc, secret;
    double fileCreated = 0, fileModified = 0;
    QByteArray path, mime, fileMemo;
    int32_t start = 0, orig = 0, comp = 0;
    std::vector<Chunk> chunks;
    std::optional<int16_t> chunkDims;
    std::optional<int32_t> chunkElements, chunkCount;
};

inline QByteArray record(const Rec& r)
{
    Out o;
    o.text(r.guid).text(r.key).i32(r.type).i32(r.itemData).f64(r.created).f64(r.modified);
    o.text(r.category).text(r.memo).i32(r.flags).text(r.crc).text(r.secret);
    o.f64(r.fileCreated).f64(r.fileModified).text(r.path).text(r.mime).text(r.fileMemo);
    o.i32(r.start).i32(r.orig).i32(r.comp);
    const int16_t dims = r.chunkDims.value_or(r.chunks.empty() ? 0 : 1);
    o.i16(dims);
    if (dims != 0) {
        o.i32(r.chunkElements.value_or(int32_t(r.chunks.size()))).i32(0);
        for (const Chunk& c : r.chunks) o.i32(c.orig).i32(c.stored);
    }
    o.i32(r.chunkCount.value_or(int32_t(r.chunks.size())));
    return o.b;
}

// The directory record, plain.
struct Dir {
    QByteArray password;
    std::vector<Rec> items;
    std::optional<int16_t> dims = std::nullopt;
    std::optional<int32_t> elements = std::nullopt, count = std::nullopt;
};

inline QByteArray directory(const Dir& d)
{
    Out o;
    o.text(d.password);
    const int16_t dims = d.dims.value_or(d.items.empty() ? 0 : 1);
    o.i16(dims);
    if (dims != 0) {
        o.i32(d.elements.value_or(int32_t(d.items.size()))).i32(0);
        for (const Rec& r : d.items) o.raw(record(r));
    }
    o.i32(d.count.value_or(int32_t(d.items.size())));
    return o.b;
}

inline QByteArray keepOutX(const QByteArray& bytes)
{
    return keelbase::modCrypt::rc4(bytes, QStringLiteral("KeepOutX"));
}

// A whole package file: data area, enciphered directory, enciphered
// trailer. Every trailer field can be overridden.
struct Package {
    QByteArray data;
    QByteArray directory;  // plain
    QByteArray signature = kSignature;
    QByteArray version = "06";
    int32_t itemCount = 0;
    std::optional<int32_t> e, d, total;
    int32_t crcFlag = 0;
};

inline QByteArray trailer(const QByteArray& signature, const QByteArray& version, int32_t count, int32_t e, int32_t d,
                          int32_t total, int32_t crc)
{
    Out o;
    QByteArray sig = signature, ver = version;
    sig.resize(32, '\0');
    ver.resize(2, '\0');
    o.raw(sig).raw(ver).i32(count).i32(e).i32(d).i32(total).i32(crc);
    return o.b;
}

inline QByteArray build(const Package& p)
{
    QByteArray file = p.data + keepOutX(p.directory);
    const int32_t e = p.e.value_or(int32_t(file.size()) - 1);
    const int32_t d = p.d.value_or(int32_t(p.data.size()));
    const int32_t total = p.total.value_or(int32_t(file.size()) + 54);
    return file + keepOutX(trailer(p.signature, p.version, p.itemCount, e, d, total, p.crcFlag));
}

// A package of one item: the record's chunk table should describe data.
inline QByteArray onePackage(const Rec& r, const QByteArray& data, int32_t crcFlag = 0)
{
    Package p;
    p.data = data;
    p.directory = directory({{}, {r}});
    p.itemCount = 1;
    p.crcFlag = crcFlag;
    return build(p);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// The names in a folder, sorted.
inline QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace pkgtest
