// Reading first-format bags full of standard objects (pictures): the time
// should grow with the size of the contents, not with its square.

#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/StandardObjects.h"
#include "platform/Picture.h"

#include <benchmark/benchmark.h>

#include <QImage>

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
