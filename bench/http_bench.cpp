// Reading multipart bodies: fParse of one large part and of 200 parts of the
// same total size, each beside the least a reader must do with the same
// bytes (a memmem scan for every delimiter plus one copy of the body). The
// sizes 1, 2 and 4 MiB show whether the time grows linearly with the body.
// Then NameValueCollection.Add of 10,000 to 40,000 distinct names (a form or
// header of many names) beside filling a hash table with the same names: the
// time per name must stay flat as the count doubles.

#include "Paired.h"

#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/NameValueCollection.h"

#include <QHash>

#include <cstring>
#include <random>

namespace {

using keelbase::HTTPContent;
using keelbase::HTTPContentDetails;

constexpr qsizetype kMiB = 1 << 20;

// A body written by the library: `parts` byte-array values of random bytes,
// `mebibytes` MiB of data in all.
QByteArray sampleBody(int64_t mebibytes, int parts)
{
    std::mt19937 random(7);
    auto content = pw::makeRef<HTTPContent>();
    const qsizetype each = mebibytes * kMiB / parts;
    for (int i = 0; i < parts; ++i) {
        QByteArray data(each, Qt::Uninitialized);
        for (char& c : data) c = char(random());
        content->WriteValue(pw::Variant::fromBytes(data));
    }
    return content->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId));
}

// Finds every delimiter and copies the body once.
size_t scanAndCopy(const QByteArray& body, const QByteArray& delimiter, QByteArray& copy)
{
    size_t found = 0;
    const char* at = body.constData();
    const char* end = at + body.size();
    while (const void* hit = memmem(at, size_t(end - at), delimiter.constData(), size_t(delimiter.size()))) {
        ++found;
        at = static_cast<const char*>(hit) + delimiter.size();
    }
    std::memcpy(copy.data(), body.constData(), size_t(body.size()));
    return found;
}

void parseBody(benchmark::State& state, int parts)
{
    const QByteArray body = sampleBody(state.range(0), parts);
    const QString id = QString::fromUtf16(keelbase::kFixedBoundaryId);
    const QByteArray delimiter = "\r\n" + HTTPContentDetails::delimiterOf(id);
    QByteArray copy(body.size(), Qt::Uninitialized);
    bench::runPaired(
        state,
        [&] {
            auto details = pw::makeRef<HTTPContentDetails>();
            details->fParse(body, id);
            if (details->Count() != parts) state.SkipWithError("parts lost");
        },
        [&] { benchmark::DoNotOptimize(scanAndCopy(body, delimiter, copy)); });
    state.SetBytesProcessed(state.iterations() * body.size());
}

void parseOnePart(benchmark::State& state) { parseBody(state, 1); }
PAIRED_BENCHMARK(parseOnePart)->Arg(1)->Arg(2)->Arg(4);

void parse200Parts(benchmark::State& state) { parseBody(state, 200); }
PAIRED_BENCHMARK(parse200Parts)->Arg(1)->Arg(2)->Arg(4);

void addNames(benchmark::State& state)
{
    QStringList names;
    for (int64_t i = 0; i < state.range(0); ++i) names << u"Field-"_qs + QString::number(i);
    bench::runPaired(
        state,
        [&] {
            auto c = pw::makeRef<keelbase::NameValueCollection>();
            for (const QString& name : names) c->Add(name, u"v"_qs);
            if (c->Count() != names.size()) state.SkipWithError("names lost");
        },
        [&] {
            QHash<QString, int> table;
            for (const QString& name : names) table.insert(name.toCaseFolded(), int(table.size()));
            benchmark::DoNotOptimize(table.size());
        });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
PAIRED_BENCHMARK(addNames)->Arg(10000)->Arg(20000)->Arg(40000);

}  // namespace

