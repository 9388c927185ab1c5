#pragma once
// What the document pipeline's tests are made of: PDFs written with
// QPdfWriter (one colour per page), presentation containers assembled with
// libarchive, flat-XML OpenDocument files written as text, and a stand-in
// converter program that hands back a given PDF as LibreOffice would.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <utility>
#include <vector>

namespace doctest {

inline const std::vector<QColor>& pageColours()
{
    static const std::vector<QColor> colours = {QColor(220, 30, 30), QColor(30, 170, 40), QColor(40, 60, 210),
                                                QColor(230, 200, 20), QColor(160, 40, 180)};
    return colours;
}

// A PDF of `pages` pages, page i filled with pageColours()[(first + i) % 5].
inline bool writePdf(const QString& path, int pages, const QPageSize& size = QPageSize(QPageSize::A5), int first = 0)
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    if (!painter.isActive()) return false;
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        painter.fillRect(QRect(QPoint(), writer.pageLayout().paintRectPixels(72).size()),
                         pageColours()[size_t(first + i) % pageColours().size()]);
    }
    return painter.end();
}

// A zip container of the named entries (deflated).
inline QByteArray zipOf(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out(int(64 * 1024 * 1024), '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression=deflate");
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const auto& [name, bytes] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, bytes.size());
        archive_write_header(a, e);
        archive_write_data(a, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

inline QByteArray presentationXml(const QByteArray& slideList)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           slideList + "<p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>";
}

inline QByteArray slideList(const QStringList& ids)
{
    QByteArray list = "<p:sldIdLst>";
    int r = 2;
    for (const QString& id : ids) list += "<p:sldId id=\"" + id.toUtf8() + "\" r:id=\"rId" + QByteArray::number(r++) + "\"/>";
    return list + "</p:sldIdLst>";
}

// A small ".pptx" container holding only what the id reader reads.
inline QByteArray pptxOf(const QStringList& ids)
{
    return zipOf({{"[Content_Types].xml", "<Types/>"}, {"ppt/presentation.xml", presentationXml(slideList(ids))}});
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A flat-XML text document of one page with that text.
inline QByteArray flatTextDocument(const QString& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:body><office:text><text:p>" +
           text.toHtmlEscaped().toUtf8() + "</text:p></office:text></office:body></office:document>\n";
}

// A flat-XML presentation of `slides` slides; the second one hidden.
inline QByteArray flatPresentation(int slides)
{
    QByteArray pages;
    for (int i = 0; i < slides; ++i)
        pages += "<draw:page draw:name=\"s" + QByteArray::number(i + 1) + "\" draw:master-page-name=\"Default\"" +
                 (i == 1 ? QByteArray(" presentation:visibility=\"hidden\"") : QByteArray()) +
                 "><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"10cm\" svg:height=\"3cm\"><draw:text-box>"
                 "<text:p>Slide " + QByteArray::number(i + 1) + "</text:p></draw:text-box></draw:frame></draw:page>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
           "<office:master-styles><style:master-page style:name=\"Default\"/></office:master-styles>"
           "<office:body><office:presentation>" +
           pages + "</office:presentation></office:body></office:document>\n";
}

// A stand-in for soffice in folder: it copies pdf into the --outdir under
// the input's base name, counting its runs in folder/runs; "fail" exits 1,
// "hang" sleeps a minute.
inline QString writeStandInConverter(const QString& folder, const QString& pdf, const QString& behaviour = {})
{
    const QString program = QDir(folder).filePath(QStringLiteral("fake-soffice"));
    QByteArray script = "#!/bin/sh\n"
                        "echo run >> '" + QDir(folder).filePath(QStringLiteral("runs")).toUtf8() + "'\n";
    if (behaviour == QLatin1String("fail")) script += "echo 'cannot convert' >&2\nexit 1\n";
    if (behaviour == QLatin1String("hang")) script += "exec sleep 60\n";
    script += "out=; prev=; last=\n"
              "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; last=$a; done\n"
              "base=$(basename \"$last\")\n"
              "cp '" + pdf.toUtf8() + "' \"$out/${base%.*}.pdf\"\n";
    writeFile(program, script);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

inline int runsOf(const QString& folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("runs")));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

}  // namespace doctest
