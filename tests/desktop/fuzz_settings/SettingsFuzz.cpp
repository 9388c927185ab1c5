/*
 * Puts arbitrary bytes on disk as a settings store and drives SettingsFile over them. run first
 * walks all it can reach from the root key, then writes one value, reads it back and writes it
 * again, comparing the file's bytes. A broken expectation prints its reason and aborts, so a
 * fuzzer sees a crash.
 */
#include "SettingsFuzz.h"

#include "platform/desktop/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace settingsfuzz {

namespace {

using pw::desktop::SettingsFile;
using pw::desktop::StoredValue;

void require(bool holds, const char* what)
{
    if (!holds) {
        fprintf(stderr, "settings fuzz: %s\n", what);
        abort();
    }
}

// One folder serves the whole process; each run truncates and reuses the same file.
const QString& storePath()
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("hive.ini"));
    return path;
}

// Starts at the root, whose key is empty, and joins names with a backslash. Values at depth 32 are
// still read, but not the subkeys below, which bounds the recursion.
void readKey(const SettingsFile& file, const QString& key, int depth)
{
    for (const QString& name : file.valueNames(key)) (void)file.value(key, name);
    if (depth == 32) return;
    for (const QString& sub : file.subkeyNames(key)) readKey(file, key.isEmpty() ? sub : key + u'\\' + sub, depth + 1);
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    const QString& path = storePath();
    {
        // The inner scope closes the file, so the bytes are written out before SettingsFile opens
        // the path.
        QFile f(path);
        require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    SettingsFile file(path);
    readKey(file, QString(), 0);

    // The text holds characters that also occur as syntax in store files, and a line break, so it
    // must survive escaping.
    const StoredValue written = StoredValue::fromText(QStringLiteral("值 %1;[]=@\n").arg(size), pw::desktop::regtype::kSz);
    require(file.setValue(QStringLiteral("Soft\\Pagewright"), QStringLiteral("Last"), written), "a write failed");
    require(file.value(QStringLiteral("Soft\\Pagewright"), QStringLiteral("Last")) == written,
            "a written value reads back changed");
    QFile f(path);
    require(f.open(QIODevice::ReadOnly), "cannot read the store");
    const QByteArray once = f.readAll();
    // A QFile that is already open refuses a second open, so it is closed before the reread below.
    f.close();
    require(file.setValue(QStringLiteral("Soft\\Pagewright"), QStringLiteral("Last"), written), "a rewrite failed");
    require(f.open(QIODevice::ReadOnly) && f.readAll() == once, "an unchanged value changed the file");
}

std::vector<QByteArray> seeds()
{
    return {
        "[Soft\\Pagewright]\n@=sz:default\nName=sz:%E5%80%BC\nPath=expand_sz:%25HOME%25/x\n",
        "[a]\nn=dword:4294967295\nb=dword_be:16\nbin=binary:00ff10\nm=multi_sz:a%00b%00%00\n[a\\b\\c]\n=sz:\n",
        "[]\nx=sz:root\n[A]\n[a]\ny=sz:same key\n",
        "no key line\n[open\nx=unknown:1\n=\n[k]\nv=dword:nan\nw=binary:0g\n",
    };
}

}  // namespace settingsfuzz
