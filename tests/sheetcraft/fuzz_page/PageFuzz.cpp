#include "PageFuzz.h"

#include "PageDump.h"
#include "PageFixtures.h"
#include "StorageTestSupport.h"

#include "keelbase/core/pLibs.h"
#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageFormat.h"
#include "sheetcraft/model/Global.h"

#include <QFile>
#include <QTemporaryDir>

namespace pagefuzz {

namespace {

using sheetcraft::modCreator::PageFileProblem;
using sheetcraft::modCreator::PageFileRead;

// Hostile data can tie the objects of a read that fails halfway into a
// cycle, which counted references never free (a read that succeeds refuses
// one). The harness's own "Sheetcraft" entry, found before the library's,
// makes every object through the library and remembers it, so that each
// input's lists can be emptied afterwards.
std::vector<pw::WeakRef<pw::Object>> made;

class RecordingLibrary : public sheetcraft::Global {
public:
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override
    {
        pw::Ref<pw::Object> o = Global::NewInstance(sClassName);
        if (o) made.emplace_back(o);
        return o;
    }
};

}  // namespace

void prepare()
{
    thread_local bool done = false;
    if (done) return;
    done = true;
    keelbase::threadLibs()->Add(pw::makeRef<RecordingLibrary>());
    sheetcraft::modMain::RegisterLibrary();
}

void breakCycles()
{
    for (const pw::WeakRef<pw::Object>& weak : made) {
        const pw::Ref<pw::Object> o = weak.lock();
        if (auto list = pw::refCast<sheetcraft::WsObjects>(o)) list->Clear();
        if (auto page = pw::refCast<sheetcraft::Page>(o)) page->Children()->Clear();
    }
    made.clear();
}

namespace {

// One folder for the process; the files in it are rewritten per input.
const QTemporaryDir& folder()
{
    static const QTemporaryDir dir;
    return dir;
}

QString rootPath() { return folder().filePath(QStringLiteral("root")); }

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int32_t dumped(const PageFileRead& read)
{
    if (!read.page) return 0;
    return int32_t(pgtool::pageDump(read.page).count(u'\n'));
}

}  // namespace

// A package whose one raw item "Page" holds bytes, made by the package
// tests' encoder: nothing is synced to disk per input.
QByteArray packageOf(const QByteArray& bytes)
{
    pkgtest::Rec r;
    r.key = "Page";
    constexpr qsizetype kChunk = 1024;
    for (qsizetype at = 0; at < bytes.size(); at += kChunk)
        r.chunks.push_back(
            {int32_t(std::min(kChunk, bytes.size() - at)), int32_t(std::min(kChunk, bytes.size() - at))});
    r.orig = r.comp = int32_t(bytes.size());
    return pkgtest::onePackage(r, bytes);
}

Outcome run(const uint8_t* data, size_t size)
{
    prepare();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const pagefix::ScopedRoot root(rootPath());
    Outcome outcome{};

    const QString file = folder().filePath(QStringLiteral("input.pg"));
    put(file, input);
    const PageFileRead asFile = sheetcraft::modCreator::readPageFile(file, true);
    outcome.asFile = asFile.problem;
    outcome.objects += dumped(asFile);

    const QString built = folder().filePath(QStringLiteral("built.pg"));
    put(built, packageOf(input));
    const PageFileRead asItem = sheetcraft::modCreator::readPageFile(built, true);
    outcome.asItem = asItem.problem;
    outcome.objects += dumped(asItem);
    breakCycles();
    return outcome;
}

std::vector<QByteArray> seeds()
{
    prepare();
    const pagefix::ScopedRoot root(rootPath());
    std::vector<QByteArray> out;
    for (const QString& path : pagefix::writeFixtures(folder().path())) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        out.push_back(f.readAll());
        f.close();
        auto storage = pw::makeRef<keelbase::Storage>();
        if (storage->OpenIt(path) != keelbase::kOpenOk) continue;
        pw::Variant key{QStringLiteral("Page")};
        if (const pw::Ref<keelbase::StorageItem> item = storage->Items()->Item(key))
            out.push_back(item->Bytes().toBytes());
        storage->CloseIt();
    }
    return out;
}

}  // namespace pagefuzz
