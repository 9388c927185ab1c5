// The players' pure rules as tables: extensions, the two navigation checks,
// slide lists and the slide timer's interval.

#include "pagewright/media/PlayerRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pagewright;

TEST(PlayerRules, TheExtensionComesFromTheFileNameOnly)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {u"/a/b.htm"_qs, u".htm"_qs},        {u"/a/b.tar.HTML"_qs, u".HTML"_qs}, {u"/a.d/b"_qs, QString()},
        {u"C:\\a.d\\b"_qs, QString()},       {u"b"_qs, QString()},               {u"/a/.profile"_qs, u".profile"_qs},
        {u"http://x.com/p"_qs, QString()},   {QString(), QString()},
    };
    for (const auto& [path, extension] : rows) EXPECT_EQ(extensionOf(path), extension) << path.toStdString();
}

TEST(PlayerRules, TheDocumentCheck)
{
    const QString doc = u"/d/文 档.doc"_qs;
    const QString backslashed = u"C:\\docs\\a.rtf"_qs;
    struct Row {
        QString file, url;
        bool counts;
    };
    const std::vector<Row> rows = {
        // Web pages count every completion, a blank one included.
        {u"/w/a.htm"_qs, u"about:blank"_qs, true},
        {u"/w/a.HTML"_qs, u"http://elsewhere.example/"_qs, true},
        // A document: its own path, the path with "/", the marks; else not.
        {doc, u"file://"_qs + doc, true},
        {backslashed, u"file:///C:/docs/a.rtf"_qs, true},
        {u"/d/a.rtf"_qs, u"file:///other/x.PDF"_qs, true},
        {u"/d/a.rtf"_qs, u"http://x.example/"_qs, true},
        {u"/d/a.rtf"_qs, u"https://x.example/"_qs, false},
        {doc, u"about:blank"_qs, false},
        {doc, u"file:///d/other.txt"_qs, false},
        {QString(), u"file:///a.pdf"_qs, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(documentNavigationCounts(row.file, extensionOf(row.file), row.url), row.counts)
            << row.file.toStdString() << " / " << row.url.toStdString();
}

TEST(PlayerRules, ThePresentationCheck)
{
    struct Row {
        QString file, url;
        bool counts;
    };
    const std::vector<Row> rows = {
        {u"/p/a.odp"_qs, u"file:///p/a.odp#256,0,Contents"_qs, true},
        {u"C:\\p\\a.odp"_qs, u"file:///C:/p/a.odp"_qs, true},
        {u"/p/a.odp"_qs, u"file:///q/B.PPT"_qs, true},
        {u"/p/a.odp"_qs, u"file:///q/b.ppsx"_qs, true},
        {u"/p/a.odp"_qs, u"about:blank"_qs, false},
        {QString(), u"file:///q/b.ppt"_qs, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(presentationNavigationCounts(row.file, row.url), row.counts) << row.url.toStdString();
}

TEST(PlayerRules, SlideListsAndIntervals)
{
    EXPECT_EQ(parseSlideList(u"256,257, 258"_qs), (std::vector<int32_t>{256, 257, 258}));
    EXPECT_EQ(parseSlideList(u"256,x,258"_qs), (std::vector<int32_t>{256, 258}));
    EXPECT_EQ(parseSlideList(QString()), std::vector<int32_t>{});
    EXPECT_EQ(parseSlideList(u"4294967296,1"_qs), std::vector<int32_t>{1});
    const std::vector<std::pair<int64_t, int32_t>> intervals = {
        {0, 0}, {-5, 0}, {1, 1000}, {2147483, 2147483000}, {2147484, std::numeric_limits<int32_t>::max()},
        {int64_t(1) << 31, std::numeric_limits<int32_t>::max()}, {std::numeric_limits<int64_t>::max(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& [seconds, ms] : intervals) EXPECT_EQ(slideIntervalMs(seconds), ms) << seconds;
    EXPECT_EQ(slideTarget(u"/p/a b.ppt"_qs, 257), u"/p/a b.ppt#257,0,Contents"_qs);
}
