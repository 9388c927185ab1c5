// The page model read beside the bag decode of the same bytes; reading
// pages of growing object counts (time and memory per object should stay
// flat); and pgtool dump and resave of a page holding one 64 MB text
// (throughput, and the tool's peak memory beside the file's size).

#include "Paired.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/modCreator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

extern char** environ;

namespace {

using namespace sheetcraft;

// n short texts, every tenth inside a group, so lists nest one level.
pw::Ref<Page> pageOfTexts(int n)
{
    auto page = modCreator::NewPage(QStringLiteral("{BENCH}"), QStringLiteral("bench"), 800, 600, 0xFFFFFF);
    pw::Ref<Combination> group;
    for (int i = 0; i < n; ++i) {
        auto text = modCreator::NewTextFromString(QStringLiteral("text %1").arg(i), false, 80, 20);
        text->SetRect(i % 700, i % 500, 80, 20);
        if (i % 10 == 0) {
            group = pw::makeRef<Combination>();
            page->Children()->Add(group);
        }
        group->Children()->Add(text);
    }
    return page;
}

QByteArray bytesOf(const pw::Ref<Page>& page)
{
    return keelbase::staticInstance<keelbase::StreamSerializerStatic>()
        ->Serialize2(pw::Ref<pw::Object>(page))
        .toBytes();
}

pw::Ref<Page> modelOf(const QByteArray& bytes)
{
    return pw::refCast<Page>(keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Deserialize2(
        pw::Variant::fromBytes(bytes), &pageAllowList()));
}

// The model read beside a decode of the same bytes that makes no object
// (every record is still decoded, as its payload is walked).
void modelReadBesideBagDecode(benchmark::State& state)
{
    const QByteArray bytes = bytesOf(pageOfTexts(int(state.range(0))));
    const keelbase::SerialAllowList nothing{};
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(modelOf(bytes)); },
        [&] {
            auto bag = pw::makeRef<keelbase::PropBag2>();
            bag->LetContents(pw::Variant::fromBytes(bytes), &nothing);
            benchmark::DoNotOptimize(bag->Count());
        });
    state.counters["bytes"] = double(bytes.size());
}
PAIRED_BENCHMARK(modelReadBesideBagDecode)->Arg(10000);

// Time and heap per object as the count grows.
void modelReadByCount(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QByteArray bytes = bytesOf(pageOfTexts(n));
    double heapPerObject = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        pw::Ref<Page> page = modelOf(bytes);
        state.PauseTiming();
        heapPerObject = double(mallinfo2().uordblks - before) / n;
        page = nullptr;
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.counters["heap_bytes_per_object"] = heapPerObject;
}
BENCHMARK(modelReadByCount)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// pgtool run as its own process: its time and peak resident memory, as
// /usr/bin/time measures it (a child spawned straight from this process
// would be charged with this process's own peak).
struct ToolRun {
    double seconds = 0;
    double peakBytes = 0;
    int status = -1;
};

ToolRun runTool(const QStringList& args)
{
    QTemporaryDir report;
    const QByteArray peakFile = QFile::encodeName(report.filePath(QStringLiteral("peak")));
    std::vector<QByteArray> owned{"/usr/bin/time", "-f", "%M", "-o", peakFile, QByteArrayLiteral(PW_PGTOOL)};
    for (const QString& a : args) owned.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ToolRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QFile peak(QString::fromLocal8Bit(peakFile));
        if (peak.open(QIODevice::ReadOnly)) run.peakBytes = peak.readAll().trimmed().toDouble() * 1024;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A page file with one text of 64 MB of printable ASCII (code page 936
// stores it byte for byte), random enough that the file stays large.
struct BigTextFile {
    QTemporaryDir dir;
    QString path;
    qint64 textBytes = qint64(64) << 20;
    BigTextFile()
    {
        QString text(textBytes, Qt::Uninitialized);
        QRandomGenerator random(27);
        for (QChar& c : text) c = QChar(u'!' + random.bounded(94));
        auto page = modCreator::NewPage(QStringLiteral("{BIG}"), QStringLiteral("big"), 800, 600, 0xFFFFFF);
        page->Children()->Add(modCreator::NewTextFromString(text, false, 100, 100));
        path = dir.filePath(QStringLiteral("big.pg"));
        modCreator::writePageFile(path, page);
    }
};

BigTextFile& bigTextFile()
{
    static BigTextFile file;
    return file;
}

void reportTool(benchmark::State& state, const QStringList& args)
{
    BigTextFile& file = bigTextFile();
    const double fileBytes = double(QFileInfo(file.path).size());
    ToolRun run;
    for (auto _ : state) {
        run = runTool(args);
        if (run.status != 0) state.SkipWithError("pgtool failed");
        state.SetIterationTime(run.seconds);
    }
    state.counters["text_MB_per_s"] = double(file.textBytes) / (1 << 20) / run.seconds;
    state.counters["file_MB"] = fileBytes / (1 << 20);
    state.counters["peak_MB"] = run.peakBytes / (1 << 20);
    state.counters["peak_over_file"] = run.peakBytes / fileBytes;
}

void pgtoolDumpBigText(benchmark::State& state)
{
    BigTextFile& file = bigTextFile();
    reportTool(state, {QStringLiteral("dump"), file.path, QStringLiteral("--root"), file.dir.path()});
}
BENCHMARK(pgtoolDumpBigText)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void pgtoolResaveBigText(benchmark::State& state)
{
    BigTextFile& file = bigTextFile();
    reportTool(state, {QStringLiteral("resave"), file.path, file.dir.filePath(QStringLiteral("out.pg")),
                       QStringLiteral("--root"), file.dir.path()});
}
BENCHMARK(pgtoolResaveBigText)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
