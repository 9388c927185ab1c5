#pragma once
// The slide ids of an Office Open XML presentation (".pptx", ".ppsx"): the
// "id" of every p:sldId of p:sldIdLst in ppt/presentation.xml, in order.
//
// The file is outside input. The zip container is read through libarchive
// with the entry's size bounded (read, never trusted from its header); the
// XML through libxml2 with no network, no DTD (a document that declares one
// is refused outright, so no entity of any kind is expanded or fetched).
// An id that is not a whole number in 32 bits is skipped.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace pagewright {

struct SlideIdList {
    std::vector<int32_t> ids;
    QString error;  // empty when the list was read (it may still be empty)
    bool ok() const { return error.isEmpty(); }
};

class SlideIdReader {
public:
    // The most bytes ppt/presentation.xml may unpack to.
    static constexpr qint64 kPresentationXmlLimit = 8 * 1024 * 1024;
    // The most bytes of a presentation file read into memory.
    static constexpr qint64 kFileLimit = 512 * 1024 * 1024;

    static SlideIdList fromBytes(const QByteArray& presentationFile);
    static SlideIdList fromFile(const QString& path);
    // The ids inside presentation.xml itself.
    static SlideIdList fromPresentationXml(const QByteArray& xml);
    // Whether the extension (any case) names a file whose ids we read.
    static bool readsIdsOf(const QString& path);
};

}  // namespace pagewright
