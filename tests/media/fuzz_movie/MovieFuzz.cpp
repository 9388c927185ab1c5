#include "MovieFuzz.h"

#include "pagewright/web/FlashFiles.h"
#include "tools/swfgen/SwfMovie.h"

#include <QColor>

#include <cstdlib>
#include <optional>

namespace moviefuzz {

namespace {

// A movie's zlib form: the header with "C", then its body packed.
QByteArray packed(const QByteArray& plain)
{
    QByteArray out = plain.left(8) + qCompress(plain.mid(8)).mid(4);
    out[0] = 'C';
    return out;
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    pagewright::web::movieUsesNetwork(bytes);
    pagewright::web::movieUsesNetwork(bytes.left(pagewright::web::kFlashHead));
    // The stopped copy is the input itself, or a plain movie whose length
    // field is its size.
    const QByteArray stopped = pagewright::web::stoppedAtLastFrame(bytes);
    if (stopped == bytes) return;
    if (!stopped.startsWith("FWS") || stopped.size() < 8) std::abort();
    const uint32_t length = uint32_t(uint8_t(stopped[4])) | uint32_t(uint8_t(stopped[5])) << 8 |
                            uint32_t(uint8_t(stopped[6])) << 16 | uint32_t(uint8_t(stopped[7])) << 24;
    if (length != uint32_t(stopped.size())) std::abort();
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    for (const std::optional<bool> useNetwork : {std::optional<bool>(), std::optional<bool>(false),
                                                 std::optional<bool>(true)}) {
        swfgen::Movie movie;
        movie.useNetwork = useNetwork;
        movie.frameColors = {Qt::red, Qt::blue};
        const QByteArray plain = swfgen::write(movie);
        out.push_back(plain);
        out.push_back(packed(plain));
    }
    return out;
}

}  // namespace moviefuzz
