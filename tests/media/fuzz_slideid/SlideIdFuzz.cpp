#include "SlideIdFuzz.h"

#include "DocumentFixtures.h"

#include "pagewright/media/SlideIdReader.h"

#include <cstdlib>

namespace slideidfuzz {

void run(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const pagewright::SlideIdList list = pagewright::SlideIdReader::fromBytes(bytes);
    // A failure gives no ids.
    if (!list.ok() && !list.ids.empty()) std::abort();
}

std::vector<QByteArray> seeds()
{
    using namespace doctest;
    return {
        pptxOf({"256", "257", "258"}),
        pptxOf({"2147483647", "x", "-1"}),
        zipOf({{"ppt/presentation.xml", presentationXml({})}}),
        zipOf({{"ppt/presentation.xml", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"}}),
    };
}

}  // namespace slideidfuzz
