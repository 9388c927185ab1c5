// Downloads for bench/http/download.sh, timed in-process and checked
// against the served folder:
//   http_download_bench small BASE SITE   1,000 downloaders of type 3 for
//                                         BASE/k/0000.bin ... started together
//   http_download_bench large BASE SITE   one downloader of type 2 for BASE/big.bin
//   http_download_bench qt-small|qt-large BASE SITE   the same work in bare
//                                         QNetworkAccessManager code
// Prints "seconds peak-RSS-growth-MiB" on one line; exits 1 when a download
// differs from its file. The seconds are the downloads' alone: each mode
// stops the clock when its last download has ended and checks the bytes
// afterwards, as the script checks curl's outside curl's time.

#include "keelbase/client/HTTPDownloader.h"
#include "keelbase/client/NetTransfer.h"
#include "keelbase/http/HttpText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstdio>
#include <vector>

namespace {

// Runs one download mode per process and reports its time and memory. main takes the memory
// baseline, starts the clock and hands it to one of four functions, so setting up downloaders or
// the network manager counts as download time. Each function starts its requests, turns the event
// loop until the last has ended, stores the elapsed time in nsecs and only then compares the
// results with the site folder. The exit code is 0 on a match, 1 on a failed run and 2 on wrong
// usage.
constexpr int kSmallFiles = 1000;

// A field of /proc/self/status in KiB: VmRSS now, VmHWM the peak.
qint64 statusKiB(const char* field)
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The field is passed with its colon. From "VmRSS:  5120 kB" the name is cut off, the rest
    // trimmed and the first word, 5120, converted.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Pads the index to four digits: 7 gives k/0007.bin.
QString smallName(int i) { return u"k/%1.bin"_qs.arg(i, 4, 10, QChar(u'0')); }

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Feeds the file to the hash through the device instead of loading it whole. main reads the peak
// memory after the check, so a large buffer here would show up in the reported growth.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (f.open(QIODevice::ReadOnly)) hash.addData(&f);
    return hash.result();
}

bool ourSmall(const QString& base, const QString& site, QElapsedTimer& clock, qint64& nsecs)
{
    // Holds a reference to each downloader until its value has been compared.
    std::vector<pw::Ref<keelbase::HTTPDownloader>> all;
    for (int i = 0; i < kSmallFiles; ++i) {
        auto d = pw::makeRef<keelbase::HTTPDownloader>();
        d->fInit(u"s%1"_qs.arg(i), base + u'/' + smallName(i), keelbase::HTTPDownloader::kBytes);
        if (!d->BeginDownload(-1)) return false;
        all.push_back(d);
    }
    // Waiting in start order costs nothing: events for all the downloads are handled while the
    // first is awaited, and one that has already ended is passed over at once. WaitForMoreEvents
    // sleeps between events instead of spinning.
    for (const auto& d : all)
        while (d->IsOnWork()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    nsecs = clock.nsecsElapsed();
    for (int i = 0; i < kSmallFiles; ++i)
        if (all[size_t(i)]->Status() != 17 ||
            keelbase::http::bytesOf(all[size_t(i)]->Value()) != fileBytes(site + u'/' + smallName(i)))
            return false;
    return true;
}

bool ourLarge(const QString& base, const QString& site, QElapsedTimer& clock, qint64& nsecs)
{
    auto d = pw::makeRef<keelbase::HTTPDownloader>();
    d->fInit(u"large"_qs, base + u"/big.bin"_qs, keelbase::HTTPDownloader::kFile);
    if (!d->BeginDownload(-1)) return false;
    while (d->IsOnWork()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    nsecs = clock.nsecsElapsed();
    // For this type the value is the path of the local file, not its bytes. The file is removed
    // below whether or not it matched, but only after hashing.
    const QString local = d->Value().toString();
    const bool same = d->Status() == 17 && fileHash(local) == fileHash(site + u"/big.bin"_qs);
    QFile::remove(local);
    return same;
}

bool qtSmall(const QString& base, const QString& site, QElapsedTimer& clock, qint64& nsecs)
{
    QNetworkAccessManager manager;
    // Sized up front so that each reply fills its own slot, whatever order they finish in.
    std::vector<QByteArray> bodies(kSmallFiles);
    int left = kSmallFiles;
    bool ok = true;
    for (int i = 0; i < kSmallFiles; ++i) {
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(base + u'/' + smallName(i))));
        // The reply and index are captured by value because they change with each turn of the
        // loop. The rest are references to locals, which the wait below keeps alive until every
        // handler has run. finished is also emitted after an error, so the count still reaches
        // zero.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, i] {
            ok = ok && reply->error() == QNetworkReply::NoError;
            bodies[size_t(i)] = reply->readAll();
            // The reply is still emitting its signal here, so it must not be deleted directly.
            reply->deleteLater();
            --left;
        });
    }
    while (left > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    nsecs = clock.nsecsElapsed();
    for (int i = 0; i < kSmallFiles && ok; ++i) ok = bodies[size_t(i)] == fileBytes(site + u'/' + smallName(i));
    return ok;
}

bool qtLarge(const QString& base, const QString& site, QElapsedTimer& clock, qint64& nsecs)
{
    QNetworkAccessManager manager;
    QFile out(site + u"/../qt-large.out"_qs);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(base + u"/big.bin"_qs)));
    // The read bound ours uses (PW_BENCH_READ_BUFFER=0: none, Qt buffering without limit).
    bool given = false;
    const int bound = qEnvironmentVariableIntValue("PW_BENCH_READ_BUFFER", &given);
    // Without a valid number in the variable the bound is 1 << 20 bytes, 1 MiB. Once the buffer is
    // full the reply stops reading from the network until readyRead's handler drains it.
    reply->setReadBufferSize(given ? bound : 1 << 20);
    bool done = false;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { out.write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        // Picks up bytes that arrived after the last readyRead.
        out.write(reply->readAll());
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Closing flushes the file, so the clock includes all the writing and the hash below sees the
    // complete contents.
    out.close();
    nsecs = clock.nsecsElapsed();
    const bool same = reply->error() == QNetworkReply::NoError && fileHash(out.fileName()) == fileHash(site + u"/big.bin"_qs);
    QFile::remove(out.fileName());
    // Deleted only after its error has been read, and while its manager still exists.
    delete reply;
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: http_download_bench small|large|qt-small|qt-large BASE SITE\n");
        return 2;
    }
    const QString mode = args[1], base = args[2], site = args[3];
    // Taken once the application object exists, so Qt's own start-up memory is not counted as
    // growth.
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    qint64 nsecs = 0;
    // Stays false when the mode matches none of the four, which leads to exit code 1.
    bool ok = false;
    if (mode == u"small")
        ok = ourSmall(base, site, clock, nsecs);
    else if (mode == u"large")
        ok = ourLarge(base, site, clock, nsecs);
    else if (mode == u"qt-small")
        ok = qtSmall(base, site, clock, nsecs);
    else if (mode == u"qt-large")
        ok = qtLarge(base, site, clock, nsecs);
    const double seconds = double(nsecs) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "%s: a download differs from its file\n", qPrintable(mode));
        return 1;
    }
    // The peak covers the whole process, checks included. A baseline of 20480 KiB and a peak of
    // 51200 KiB print as 30.0.
    std::printf("%.4f %.1f\n", seconds, double(statusKiB("VmHWM:") - before) / 1024.0);
    return 0;
}
