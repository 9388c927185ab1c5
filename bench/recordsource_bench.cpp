// A page's record source: a SQLite table of 1,000,000 rows opened as the
// data control opens it (Engine::runReading under the record-source limits)
// and moved to its last record, beside python3's sqlite3 module fetching the
// same rows one by one (its own time, the interpreter's start left out); the
// peak growth of the resident set of each, measured once in a forked child.

#include "PeakMemory.h"

#include "platform/data/Engine.h"
#include "platform/data/Recordset.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "recordsource_bench: %s failed\n", what);
        std::abort();
    }
}

QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

constexpr int kSourceRows = 1000000;

const QString& millionRows()
{
    static const QString path = [] {
        const QString file = folder() + QStringLiteral("/million.db");
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK,
              "make the file");
        check(sqlite3_exec(db,
                           "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT, price REAL);"
                           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c LIMIT 1000000) "
                           "INSERT INTO big SELECT n, 'name ' || n, n * 0.25 FROM c",
                           nullptr, nullptr, nullptr) == SQLITE_OK,
              "fill the table");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// Opens the table and moves to its last record, as the data control would.
void openAndMoveLast()
{
    auto engine = pw::data::makeEngine(pw::data::EngineKind::SQLite);
    const pw::data::RecordSourceLimits limits = pw::data::recordSourceLimits();
    engine->setTimeLimit(limits.timeLimit);
    engine->setRowLimit(limits.rowLimit);
    pw::data::EngineConfig config;
    config.dataSource = millionRows();
    QString why;
    check(engine->open(config, &why), "open the million rows");
    const pw::data::StatementResult result = engine->runReading(QStringLiteral("SELECT * FROM big"));
    check(result.succeeded, "read the million rows");
    result.rows->MoveLast();
    check(result.rows->value(0).toLong() == kSourceRows, "the last record");
}

// python3's sqlite3 fetching every row one by one: its seconds and the
// growth of its resident set at the peak, in MiB; negative when it failed.
std::pair<double, double> pythonFetch()
{
    static const char* script = R"(
import sqlite3, sys, time
def kib(field):
    for line in open('/proc/self/status'):
        if line.startswith(field): return int(line.split()[1])
open('/proc/self/clear_refs', 'w').write('5')
rss = kib('VmRSS')
start = time.perf_counter()
cursor = sqlite3.connect(sys.argv[1]).execute('SELECT * FROM big')
last = None
while True:
    row = cursor.fetchone()
    if row is None: break
    last = row
print(time.perf_counter() - start, (kib('VmHWM') - rss) / 1024, last[0])
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), millionRows()});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) return {-1, -1};
    const QList<QByteArray> said = python.readAllStandardOutput().trimmed().split(' ');
    if (said.size() != 3 || said[2].toInt() != kSourceRows) return {-1, -1};
    return {said[0].toDouble(), said[1].toDouble()};
}

void Data_SQLite_RecordSourceToLast(benchmark::State& state)
{
    millionRows();
    static const double oursPeak = bench::peakMiB(openAndMoveLast);
    double ours = 0, peer = 0, peerPeak = 0;
    for (auto _ : state) {
        const auto [peerSeconds, peerMiB] = pythonFetch();
        if (peerSeconds < 0) return state.SkipWithError("python3 with its sqlite3 module did not run");
        QElapsedTimer clock;
        clock.start();
        openAndMoveLast();
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        ours += seconds;
        peer += peerSeconds;
        peerPeak = std::max(peerPeak, peerMiB);
    }
    state.counters["peer_ms"] = benchmark::Counter(peer * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["peak_MiB"] = oursPeak;
    state.counters["peer_peak_MiB"] = peerPeak;
}
BENCHMARK(Data_SQLite_RecordSourceToLast)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
