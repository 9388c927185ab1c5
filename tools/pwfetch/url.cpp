// pwfetch url URL... --to DIR: one file downloader per URL, all started
// together, each saved under its file name in DIR; every status change is
// printed as the listener hears it. Exits 1 with the error text when any fails.

#include "keelbase/client/HTTPDownloader.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

class PrintingListener : public keelbase::IHTTPDownloaderEventListener {
public:
    using D = pw::Ref<keelbase::HTTPDownloader>;
    void OnBegin(const D&) override {}
    void OnEnd(const D& d) override { std::printf("%s: ended\n", qPrintable(d->url())); }
    void OnError(const D& d, const QString& text) override
    {
        std::printf("%s: error %s\n", qPrintable(d->url()), qPrintable(text));
    }
    void OnFindingResource(const D&, const QString&) override {}
    void OnConnecting(const D&, const QString&) override {}
    void OnRedirecting(const D& d, const QString& to) override
    {
        std::printf("%s: redirected to %s\n", qPrintable(d->url()), qPrintable(to));
    }
    void OnBeginDownloadData(const D&, const QString&, int32_t) override {}
    void OnDownloadingData(const D&, int32_t) override {}
    void OnDownloadDataComplete(const D&, int32_t) override {}
    void OnUsingCachedCopy(const D&) override {}
    void OnSendingRequest(const D&, const QString&) override {}
    void OnMIMETypeAvailable(const D&, const QString&) override {}
    void OnCacheFileNameAvailable(const D&, const QString&) override {}
    void OnComplete(const D&, int32_t, const pw::Variant&) override {}
    void OnStatusChange(const D& d, int32_t status) override
    {
        std::printf("%s: %d %s\n", qPrintable(d->url()), int(status),
                    qPrintable(keelbase::HTTPDownloader::statusToString(status)));
        std::fflush(stdout);
    }
};

}  // namespace

int pwfetchUrls(const QStringList& args)
{
    const qsizetype to = args.indexOf(u"--to"_qs);
    if (to < 1 || to + 1 >= args.size()) {
        std::fprintf(stderr, "usage: pwfetch url URL... --to DIR\n");
        return 2;
    }
    const QString folder = args[to + 1];
    if (!QDir().mkpath(folder)) {
        std::printf("error: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    auto listener = pw::makeRef<PrintingListener>();
    std::vector<pw::Ref<keelbase::HTTPDownloader>> downloads;
    int failures = 0;
    for (qsizetype i = 0; i < to; ++i) {
        auto d = pw::makeRef<keelbase::HTTPDownloader>();
        d->fInit(u"pwfetch-%1"_qs.arg(i), args[i], keelbase::HTTPDownloader::kFile);
        d->LetEventListener(listener);
        if (!d->BeginDownload(-1)) {
            std::printf("%s: error only http and https URLs are fetched\n", qPrintable(args[i]));
            ++failures;
            continue;
        }
        downloads.push_back(d);
    }
    auto running = [&] {
        for (const auto& d : downloads)
            if (d->IsOnWork()) return true;
        return false;
    };
    while (running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (const auto& d : downloads) {
        if (d->Status() != 17) {
            std::printf("%s: failed: %s\n", qPrintable(d->url()), qPrintable(d->ErrDescription()));
            ++failures;
            continue;
        }
        const QString name = d->FileName();
        try {
            d->SaveAs(folder, name, true);
        } catch (const pw::Error& e) {
            std::printf("%s: error %s\n", qPrintable(d->url()), qPrintable(e.description()));
            ++failures;
        }
        const QString target = QDir(folder).filePath(name);
        if (name.isEmpty() || !QFile::exists(target)) {
            std::printf("%s: no file name to save under\n", qPrintable(d->url()));
            ++failures;
        } else {
            std::printf("%s: saved as %s\n", qPrintable(d->url()), qPrintable(target));
        }
        QFile::remove(d->Value().toString());
    }
    return failures ? 1 : 0;
}
