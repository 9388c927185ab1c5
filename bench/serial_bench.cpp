// Reading first-format bags full of standard objects (pictures): the time
// should grow with the size of the contents, not with its square. And the
// binary bag beside QDataStream.

#include "Paired.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/StandardObjects.h"
#include "platform/Picture.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QImage>
#include <QVariant>

#include <vector>

namespace {

// A bag's contents with n picture records, each a 1 x 1 image.
QByteArray pictureBag(int n)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const pw::Variant picture(pw::Ref<pw::Object>(pw::Picture::fromImage(image)));
    auto bag = pw::makeRef<keelbase::PropBag>();
    for (int i = 0; i < n; ++i) {
        pw::Variant value = picture;
        bag->WriteProperty(QString::number(i), value);
    }
    return bag->Contents().toBytes();
}

void readPictureBag(benchmark::State& state)
{
    const QByteArray contents = pictureBag(int(state.range(0)));
    const keelbase::SerialAllowList allow{keelbase::kPictureClassId.toString()};
    for (auto _ : state) {
        auto bag = pw::makeRef<keelbase::PropBag>();
        bag->LetContents(pw::Variant::fromBytes(contents), &allow);
        benchmark::DoNotOptimize(bag->Count());
    }
    state.SetBytesProcessed(state.iterations() * contents.size());
    state.SetComplexityN(state.range(0));
    state.counters["contents_bytes"] = double(contents.size());
}
BENCHMARK(readPictureBag)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// PropBag2 beside QDataStream of the same named values as QVariant: 10,000
// entries of Longs, Doubles and short texts with one 4 KiB byte array among
// them; written, read back and used by position, and looked up by name
// beside a QHash of the same names.
namespace {

constexpr int kEntries = 10000;

struct NamedValues {
    QStringList names;
    QStringList soughtNames;  // equal texts in blocks of their own
    std::vector<pw::Variant> ours;
    QVariantList peer;

    NamedValues()
    {
        for (int i = 0; i < kEntries; ++i) {
            names << QStringLiteral("entry%1").arg(i);
            soughtNames << QString(names.back().constData(), names.back().size());
            if (i == kEntries / 2) {
                const QByteArray block(4096, '\x33');
                ours.push_back(pw::Variant::fromBytes(block));
                peer << block;
            } else if (i % 3 == 0) {
                ours.push_back(pw::Variant(int32_t(i)));
                peer << qint32(i);
            } else if (i % 3 == 1) {
                ours.push_back(pw::Variant(i * 0.25));
                peer << i * 0.25;
            } else {
                const QString text = QStringLiteral("text %1").arg(i);
                ours.push_back(pw::Variant(text));
                peer << text;
            }
        }
    }

    QByteArray oursContents() const
    {
        auto bag = pw::makeRef<keelbase::PropBag2>();
        for (int i = 0; i < kEntries; ++i) {
            pw::Variant value = ours[size_t(i)];
            bag->WriteProperty(names[i], value);
        }
        return bag->Contents().toBytes();
    }

    void writePeer(QDataStream& out) const
    {
        out << qint32(kEntries);
        for (int i = 0; i < kEntries; ++i) out << names[i] << peer[i];
    }
};

const NamedValues& namedValues()
{
    static const NamedValues values;
    return values;
}

// QDataStream over a buffer touched before timing.
struct PeerStream {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QDataStream stream;

    explicit PeerStream(const QByteArray& content) : bytes(content.constData(), content.size())
    {
        buffer.open(QIODevice::ReadWrite);
        stream.setDevice(&buffer);
        stream.setByteOrder(QDataStream::LittleEndian);
    }
};

QByteArray peerContents()
{
    PeerStream p({});
    namedValues().writePeer(p.stream);
    return p.bytes;
}

void bagWrite(benchmark::State& state)
{
    const NamedValues& v = namedValues();
    PeerStream p(peerContents());
    qsizetype oursSize = 0;
    bench::runPaired(
        state, [&] { oursSize = v.oursContents().size(); },
        [&] {
            p.buffer.seek(0);
            v.writePeer(p.stream);
        });
    state.counters["bytes"] = double(oursSize);
    state.counters["peer_bytes"] = double(p.bytes.size());
}
PAIRED_BENCHMARK(bagWrite);

void bagReadByPosition(benchmark::State& state)
{
    const pw::Variant contents = pw::Variant::fromBytes(namedValues().oursContents());
    PeerStream p(peerContents());
    double oursSum = 0, peerSum = 0;
    bench::runPaired(
        state,
        [&] {
            auto bag = pw::makeRef<keelbase::PropBag2>();
            bag->LetContents(contents);
            for (int32_t i = 0; i < kEntries; i += 3) oursSum += bag->ReadProperty(pw::Variant(i)).toDouble();
        },
        [&] {
            p.buffer.seek(0);
            qint32 n = 0;
            p.stream >> n;
            std::vector<std::pair<QString, QVariant>> entries(static_cast<size_t>(n));
            for (auto& [name, value] : entries) p.stream >> name >> value;
            for (int32_t i = 0; i < n; i += 3) peerSum += entries[size_t(i)].second.toDouble();
        });
    if (oursSum != peerSum) state.SkipWithError("the two reads differ");
}
PAIRED_BENCHMARK(bagReadByPosition);

void bagReadByName(benchmark::State& state)
{
    const NamedValues& v = namedValues();
    auto bag = pw::makeRef<keelbase::PropBag2>();
    bag->LetContents(pw::Variant::fromBytes(v.oursContents()));
    QHash<QString, QVariant> peer;
    for (int i = 0; i < kEntries; ++i) peer.insert(v.names[i], v.peer[i]);
    const pw::Variant missing = pw::Variant::missing();
    int64_t oursFound = 0, peerFound = 0;
    bench::runPaired(
        state,
        [&] {
            for (const QString& name : v.soughtNames) oursFound += !bag->ReadProperty(name, missing).isMissing();
        },
        [&] {
            for (const QString& name : v.soughtNames) peerFound += peer.value(name).isValid();
        });
    if (oursFound != peerFound) state.SkipWithError("the look-ups differ");
}
PAIRED_BENCHMARK(bagReadByName);

}  // namespace

// The XML serializer reading a 60 MB file beside libxml2's own parse of the
// same file into its tree. The peak memory of each side is measured once, in
// a forked child, as the growth of its resident set. Before -> after the
// streaming parse: 10.3 s CPU -> 10.8 s under a heavier load (ratio to
// libxml2 5.5 to 8.0 -> 0.8), peak 1,573 MiB (26 times the file) -> 507 MiB
// (8.4 times); libxml2's own tree peaks at about 900 MiB.
#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/XmlSerializerStatic.h"
#include "keelbase/serial/modSerializeFuncs.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "PeakMemory.h"

#include <libxml/parser.h>

namespace {

constexpr qsizetype kXmlFileBytes = 60 << 20;

// An ErrInfo document padded with more ErrInfo objects to the size.
const QString& xmlFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("big.xml"));
        QByteArray text = "<?xml version=\"1.0\"?>\r\n<XmlSerializer version=\"1.0\">";
        for (int id = 1; text.size() < kXmlFileBytes; ++id)
            text += "<Object id=\"id" + QByteArray::number(id) +
                    "\" classname=\"Keelbase.ErrInfo\"><s name=\"Key\" xml:space=\"preserve\">key " +
                    QByteArray::number(id) +
                    "</s><l name=\"Number\">5</l><s name=\"Source\" xml:space=\"preserve\">source</s><s "
                    "name=\"Description\" xml:space=\"preserve\">a description of some length</s><bool "
                    "name=\"IsNull\">0</bool></Object>";
        text += "</XmlSerializer>\r\n";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return QString();
        return file;
    }();
    return path;
}

void deserializeXmlFile()
{
    pw::Variant target = pw::Variant::missing();
    auto serializer = keelbase::staticInstance<keelbase::XmlSerializerStatic>();
    benchmark::DoNotOptimize(
        serializer->DeserializeFile(xmlFile(), target, &keelbase::modSerializeFuncs::coreValueClasses()));
}

void libxml2ParseFile()
{
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(xmlFile()).constData(), nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

void xmlDeserializeFile(benchmark::State& state)
{
    if (xmlFile().isEmpty()) return state.SkipWithError("no file");
    const double fileMiB = double(QFileInfo(xmlFile()).size()) / (1 << 20);
    // Once, before any run has left freed memory resident: a child writing into
    // pages it shares with the parent does not grow its resident set.
    static const double oursPeak = bench::peakMiB(deserializeXmlFile);
    static const double peerPeak = bench::peakMiB(libxml2ParseFile);
    bench::runPaired(state, deserializeXmlFile, libxml2ParseFile);
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = oursPeak;
    state.counters["peak_x_file"] = oursPeak / fileMiB;
    state.counters["peer_peak_MiB"] = peerPeak;
}
BENCHMARK(xmlDeserializeFile)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
