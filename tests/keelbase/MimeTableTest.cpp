/*
 * Checks how file extensions are turned into MIME types, and the table behind the look-up.
 * mimeTypeOf drops the first character and looks up the rest, while mimeTypeOfExtension looks up
 * its whole argument. Both ignore case and answer application/octet-stream when no row matches.
 * The first two cases cover the edges of each rule, the third the form of the table itself, and
 * the last sends a long list of known extensions through both functions.
 */
#include "keelbase/storage/MimeTable.h"

#include "TestSupport.h"

#include <QSet>

using namespace keelbase;

TEST(MimeTable, PackageRuleDropsTheFirstCharacter)
{
    // Exactly one character is dropped, and it need not be a dot. ".tar.gz" is therefore looked up
    // as "tar.gz" and finds nothing, although "gz" has a row. Spaces are not trimmed, so ". htm"
    // fails too, and an empty text or a lone dot falls back to the default.
    struct Case {
        QString fileExt;
        QString type;
    } cases[] = {
        {u".JPG"_qs, u"image/jpeg"_qs},
        {u".jpg"_qs, u"image/jpeg"_qs},
        {u".bmp"_qs, u"application/x-MS-bmp"_qs},
        {u".ico"_qs, u"application/octet-stream"_qs},
        {u".exe"_qs, u"application/octet-stream"_qs},
        {u"."_qs, u"application/octet-stream"_qs},
        {u""_qs, u"application/octet-stream"_qs},
        {u".abc"_qs, u"application/octet-stream"_qs},
        {u"txt"_qs, u"application/octet-stream"_qs},  // looked up as "xt"
        {u"xhtm"_qs, u"text/html"_qs},                // looked up as "htm"
        {u"*Png"_qs, u"image/png"_qs},                // any first character goes
        {u".tar.gz"_qs, u"application/octet-stream"_qs},
        {u".X-GZIP"_qs, u"application/x-gzip"_qs},
        {u".nokia-op-logo"_qs, u"image/vnd.nok-oplogo-color"_qs},
        {u". htm"_qs, u"application/octet-stream"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileExt.toStdString());
        EXPECT_EQ(mimeTypeOf(c.fileExt), c.type);
    }
}

TEST(MimeTable, BareRuleComparesTheWholeExtension)
{
    // Nothing is removed here, so a leading dot or space becomes part of the name and no row
    // matches. The type comes back spelled as in the table, capitals included, as "bmp" shows.
    struct Case {
        QString extension;
        QString type;
    } cases[] = {
        {u"HTM"_qs, u"text/html"_qs},
        {u"bmp"_qs, u"application/x-MS-bmp"_qs},
        {u"shtml"_qs, u"magnus-internal/parsed-html"_qs},
        {u"js"_qs, u"application/x-javascript"_qs},
        {u"asp"_qs, u"application/x-asap"_qs},
        {u"exe"_qs, u"application/octet-stream"_qs},
        {u"ttf"_qs, u"application/octet-stream"_qs},
        {u"tsv"_qs, u"text/tab-separated-values"_qs},
        {u".htm"_qs, u"application/octet-stream"_qs},
        {u""_qs, u"application/octet-stream"_qs},
        {u" htm"_qs, u"application/octet-stream"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        EXPECT_EQ(mimeTypeOfExtension(c.extension), c.type);
    }
}

TEST(MimeTable, ShapeOfTheTable)
{
    const auto rows = mimeTable();
    ASSERT_EQ(rows.size(), 408u);
    // Sets drop repeats, so their sizes can be compared with the number of rows to find
    // duplicates.
    QSet<QString> extensions, types;
    int tsvRows = 0;
    for (const MimeRow& row : rows) {
        // The length is passed along with the pointer, so the text need not end in a zero byte.
        const QString extension = QString::fromLatin1(row.extension.data(), qsizetype(row.extension.size()));
        // Rows must be stored in lower case and without a dot. New rows have to keep to this form,
        // or this check fails.
        EXPECT_EQ(extension, extension.toLower());
        EXPECT_FALSE(extension.isEmpty() || extension.contains(u'.'));
        extensions.insert(extension);
        types.insert(QString::fromLatin1(row.type.data(), qsizetype(row.type.size())));
        if (extension == u"tsv") {
            ++tsvRows;
            // The one extension with two rows has the same type in both, so it does not matter
            // which of them a look-up finds.
            EXPECT_EQ(row.type, "text/tab-separated-values");
        }
    }
    // One less than the 408 rows, because "tsv" appears twice. Adding or removing rows means
    // changing these totals as well.
    EXPECT_EQ(extensions.size(), 407);
    EXPECT_EQ(types.size(), 289);
    EXPECT_EQ(tsvRows, 2);
    // The first and last rows are fixed too, so a table that was cut short or reordered at either
    // end is noticed.
    EXPECT_EQ(rows.front().extension, "htm");
    EXPECT_EQ(rows.back().extension, "zip");
}

TEST(MimeTable, EveryTellingRow)
{
    // Holds one type with its extensions in a single text. They are separated by exactly one
    // space, since split would turn a double space into an empty extension. The octet-stream group
    // cannot tell a matching row from a missing one, because the default answer is the same type.
    struct Group {
        QString type;
        QString extensions;
    } groups[] = {
        {u"text/html"_qs, u"htm html dhtml hts"_qs},
        {u"magnus-internal/parsed-html"_qs, u"shtml"_qs},
        {u"magnus-internal/cgi"_qs, u"cgi"_qs},
        {u"magnus-internal/imagemap"_qs, u"map"_qs},
        {u"application/x-javascript"_qs, u"js"_qs},
        {u"text/css"_qs, u"css"_qs},
        {u"image/jpeg"_qs, u"jpe jpeg jpg jpz"_qs},
        {u"image/gif"_qs, u"gif ifm"_qs},
        {u"application/x-MS-bmp"_qs, u"bmp"_qs},
        {u"image/png"_qs, u"png pnz"_qs},
        {u"image/tiff"_qs, u"tif tiff"_qs},
        {u"application/x-shockwave-flash"_qs, u"swf swfl"_qs},
        {u"text/plain"_qs, u"txt asc"_qs},
        {u"application/xhtml+xml"_qs, u"xht xhtm xhtml"_qs},
        {u"text/xml"_qs, u"xml xsit xsl"_qs},
        {u"application/vnd.ms-powerpoint"_qs, u"ppt pps pot"_qs},
        {u"application/vnd.ms-excel"_qs, u"xlm xlc xla xls xlt xlw"_qs},
        {u"application/x-excel"_qs, u"xll"_qs},
        {u"application/msword"_qs, u"doc"_qs},
        {u"application/x-msaccess"_qs, u"mdb"_qs},
        {u"video/3gpp"_qs, u"3gp"_qs},
        {u"application/octet-stream"_qs, u"ani cur dll exe avb bin bpk class dmg dms ico lha tad ttf"_qs},
        {u"video/x-ms-asf"_qs, u"asf asx lsf lsx"_qs},
        {u"application/x-asap"_qs, u"asp"_qs},
        {u"video/x-msvideo"_qs, u"avi"_qs},
        {u"application/winhlp"_qs, u"hlp"_qs},
        {u"audio/midi"_qs, u"mid midi"_qs},
        {u"audio/x-mpeg"_qs, u"mp2 mp3"_qs},
        {u"audio/mpeg"_qs, u"mpga"_qs},
        {u"video/mp4"_qs, u"mp4 mpg4"_qs},
        {u"video/mpeg"_qs, u"mpe mpeg mpg"_qs},
        {u"video/quicktime"_qs, u"mov qt"_qs},
        {u"application/pdf"_qs, u"pdf"_qs},
        {u"application/rtf"_qs, u"rtf"_qs},
        {u"application/x-rar-compressed"_qs, u"rar"_qs},
        {u"application/zip"_qs, u"nar zip"_qs},
        {u"application/x-gzip"_qs, u"gz x-gzip"_qs},
        {u"application/x-tar"_qs, u"tar taz tgz"_qs},
        {u"application/x-compress"_qs, u"z"_qs},
        {u"audio/x-pn-realaudio"_qs, u"rm rmvb ra ram rmm"_qs},
        {u"audio/x-wav"_qs, u"wav"_qs},
        {u"audio/x-ms-wmv"_qs, u"wmv"_qs},
        {u"audio/x-ms-wma"_qs, u"wma"_qs},
        {u"audio/X-Alpha5"_qs, u"als"_qs},
        {u"audio/x-mod"_qs, u"it itz m15 mdz mod s3m s3z stm ult xm xmz"_qs},
        {u"application/x-msmetafile"_qs, u"wmf"_qs},
        {u"image/svg-xml"_qs, u"svg"_qs},
        {u"image/vnd"_qs, u"svf"_qs},
        {u"image/vnd.nok-oplogo-color"_qs, u"nokia-op-logo"_qs},
        {u"application/vnd.mpohun.certificate"_qs, u"mpc"_qs},
        {u"application/vnd.mophun.application"_qs, u"mpn"_qs},
        {u"application/metastream"_qs, u"mts mtx mtz mzv rtg"_qs},
        {u"x-lml/x-evm"_qs, u"dcm evm"_qs},
        {u"x-lml/x-gps"_qs, u"rte trk wpt"_qs},
        {u"chemical/x-pdb"_qs, u"pdb xyz"_qs},
        {u"text/vnd.wap.wmlscript"_qs, u"wmls wmlscript ws"_qs},
        {u"text/tab-separated-values"_qs, u"tsv"_qs},
    };
    for (const Group& g : groups) {
        for (const QString& extension : g.extensions.split(u' ')) {
            SCOPED_TRACE(extension.toStdString());
            // Each extension goes through both rules: "htm" is asked for as ".htm" and then as
            // "HTM". The second form also checks that case is ignored for every name in the list.
            EXPECT_EQ(mimeTypeOf(u'.' + extension), g.type);
            EXPECT_EQ(mimeTypeOfExtension(extension.toUpper()), g.type);
        }
    }
}
