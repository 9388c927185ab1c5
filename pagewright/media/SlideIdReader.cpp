#include "pagewright/media/SlideIdReader.h"

#include "keelbase/core/LibArchive.h"
#include "keelbase/serial/LibXml2.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <memory>

namespace pagewright {

namespace {

constexpr char kEntryName[] = "ppt/presentation.xml";
constexpr char kPresentationNamespace[] = "http://schemas.openxmlformats.org/presentationml/2006/main";

const keelbase::libarchive::Functions& la() { return keelbase::libarchive::loaded(); }
const keelbase::libxml2::Functions& x2() { return keelbase::libxml2::loaded(); }

struct ArchiveFree {
    void operator()(archive* a) const { la().archive_read_free(a); }
};
struct DocFree {
    void operator()(xmlDoc* d) const { x2().xmlFreeDoc(d); }
};

bool isPresentationElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && x2().xmlStrEqual(node->name, BAD_CAST name) && node->ns &&
           x2().xmlStrEqual(node->ns->href, BAD_CAST kPresentationNamespace);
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
    QString unloaded;
    if (!keelbase::libarchive::load(&unloaded)) return {{}, unloaded};
    std::unique_ptr<archive, ArchiveFree> a(la().archive_read_new());
    if (!a) return {{}, QStringLiteral("out of memory")};
    la().archive_read_support_format_zip(a.get());
    if (la().archive_read_open_memory(a.get(), presentationFile.constData(), size_t(presentationFile.size())) !=
        ARCHIVE_OK)
        return {{}, QStringLiteral("not a zip container")};
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = la().archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) return {{}, QStringLiteral("no ppt/presentation.xml")};
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return {{}, QStringLiteral("a damaged zip container")};
        const char* name = la().archive_entry_pathname(entry);
        if (name && std::char_traits<char>::compare(name, kEntryName, sizeof kEntryName) == 0) break;
    }
    // The header's size may lie: the bytes are counted as they unpack.
    QByteArray xml;
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t n = la().archive_read_data(a.get(), buffer, sizeof buffer);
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
    QString unloaded;
    if (!keelbase::libxml2::load(&unloaded)) return {{}, unloaded};
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlDoc, DocFree> doc(
        x2().xmlReadMemory(xml.constData(), int(xml.size()), kEntryName, nullptr, options));
    if (!doc) return {{}, QStringLiteral("ppt/presentation.xml is not well-formed")};
    // Another encoding could hide the declaration from the text test above.
    if (x2().xmlGetIntSubset(doc.get())) return {{}, QStringLiteral("ppt/presentation.xml declares a DTD")};
    const xmlNode* root = x2().xmlDocGetRootElement(doc.get());
    if (!root || !isPresentationElement(root, "presentation"))
        return {{}, QStringLiteral("not a presentation")};
    for (const xmlNode* list = root->children; list; list = list->next) {
        if (!isPresentationElement(list, "sldIdLst")) continue;
        SlideIdList result;
        for (const xmlNode* slide = list->children; slide; slide = slide->next) {
            if (!isPresentationElement(slide, "sldId")) continue;
            xmlChar* text = x2().xmlGetNoNsProp(slide, BAD_CAST "id");
            int32_t id = 0;
            if (text && parseId(reinterpret_cast<const char*>(text), id)) result.ids.push_back(id);
            (*x2().xmlFree)(text);
        }
        return result;
    }
    return {{}, QStringLiteral("the presentation lists no slides")};
}

}  // namespace pagewright
