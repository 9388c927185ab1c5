#include "pagewright/media/SlideIdReader.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>

namespace pagewright {

namespace {

constexpr char kEntryName[] = "ppt/presentation.xml";
constexpr char kPresentationNamespace[] = "http://schemas.openxmlformats.org/presentationml/2006/main";

struct ArchiveFree {
    void operator()(archive* a) const { ::archive_read_free(a); }
};
struct DocFree {
    void operator()(xmlDoc* d) const { ::xmlFreeDoc(d); }
};

bool isPresentationElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name) && node->ns &&
           xmlStrEqual(node->ns->href, BAD_CAST kPresentationNamespace);
}

// A whole decimal number of 32 bits, nothing around it.
bool parseId(const char* text, int32_t& id)
{
    const char* end = text + std::char_traits<char>::length(text);
    const auto [at, ec] = std::from_chars(text, end, id);
    return ec == std::errc() && at == end && at != text;
}

}  // namespace

bool SlideIdReader::readsIdsOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("pptx") || suffix == QLatin1String("ppsx");
}

SlideIdList SlideIdReader::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("the file cannot be read")};
    if (file.size() > kFileLimit) return {{}, QStringLiteral("the file is too large")};
    return fromBytes(file.readAll());
}

SlideIdList SlideIdReader::fromBytes(const QByteArray& presentationFile)
{
    std::unique_ptr<archive, ArchiveFree> a(::archive_read_new());
    if (!a) return {{}, QStringLiteral("out of memory")};
    ::archive_read_support_format_zip(a.get());
    if (::archive_read_open_memory(a.get(), presentationFile.constData(), size_t(presentationFile.size())) !=
        ARCHIVE_OK)
        return {{}, QStringLiteral("not a zip container")};
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = ::archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) return {{}, QStringLiteral("no ppt/presentation.xml")};
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return {{}, QStringLiteral("a damaged zip container")};
        const char* name = ::archive_entry_pathname(entry);
        if (name && std::char_traits<char>::compare(name, kEntryName, sizeof kEntryName) == 0) break;
    }
    // The header's size may lie: the bytes are counted as they unpack.
    QByteArray xml;
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t n = ::archive_read_data(a.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return {{}, QStringLiteral("a damaged ppt/presentation.xml")};
        if (xml.size() + n > kPresentationXmlLimit) return {{}, QStringLiteral("ppt/presentation.xml is too large")};
        xml.append(buffer, qsizetype(n));
    }
    return fromPresentationXml(xml);
}

SlideIdList SlideIdReader::fromPresentationXml(const QByteArray& xml)
{
    if (xml.size() > kPresentationXmlLimit) return {{}, QStringLiteral("ppt/presentation.xml is too large")};
    if (xml.contains("<!DOCTYPE") || xml.contains("<!ENTITY"))
        return {{}, QStringLiteral("ppt/presentation.xml declares a DTD")};
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlDoc, DocFree> doc(::xmlReadMemory(xml.constData(), int(xml.size()), kEntryName, nullptr, options));
    if (!doc) return {{}, QStringLiteral("ppt/presentation.xml is not well-formed")};
    // Another encoding could hide the declaration from the text test above.
    if (::xmlGetIntSubset(doc.get())) return {{}, QStringLiteral("ppt/presentation.xml declares a DTD")};
    const xmlNode* root = ::xmlDocGetRootElement(doc.get());
    if (!root || !isPresentationElement(root, "presentation"))
        return {{}, QStringLiteral("not a presentation")};
    for (const xmlNode* list = root->children; list; list = list->next) {
        if (!isPresentationElement(list, "sldIdLst")) continue;
        SlideIdList result;
        for (const xmlNode* slide = list->children; slide; slide = slide->next) {
            if (!isPresentationElement(slide, "sldId")) continue;
            xmlChar* text = ::xmlGetNoNsProp(slide, BAD_CAST "id");
            int32_t id = 0;
            if (text && parseId(reinterpret_cast<const char*>(text), id)) result.ids.push_back(id);
            ::xmlFree(text);
        }
        return result;
    }
    return {{}, QStringLiteral("the presentation lists no slides")};
}

}  // namespace pagewright
