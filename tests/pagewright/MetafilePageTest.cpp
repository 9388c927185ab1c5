// A page picture that is a metafile, through the page renderer of
// `pgtool render`: drawn at the size the page gives it, sharp, at that
// size's cost.

#include "../platform/MetafileWriter.h"
#include "MemoryGrowth.h"
#include "PageRender.h"
#include "TestFiles.h"
#include "WidgetApp.h"

#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include <gtest/gtest.h>
#include <QRect>
#include <QTemporaryDir>

namespace {

// A 300 × 200 white page of the provider over a folder of its own.
class MetafilePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        provider->LoadPath(root.path());
    }

    // The page drawn with a picture of the metafile at rect, the metafile
    // written in the page's folder first.
    QImage shown(const QString& name, const QByteArray& metafile, const QRect& rect)
    {
        const QString file = root.filePath(name);
        testsupport::writeFileBytes(file, metafile);
        const pw::Ref<sheetcraft::Page> page = sheetcraft::modCreator::NewPage(
            QStringLiteral("{6A0D3E52-6B7C-4C1F-9E2A-5A0F1D7B3C12}"), QStringLiteral("metafile"), 300, 200, 0xFFFFFF);
        page->SetDataProvider(provider);
        auto picture = pw::makeRef<sheetcraft::Picture>();
        picture->Url()->Init(sheetcraft::qoSrcFile, file);
        picture->SetRect(rect.x(), rect.y(), rect.width(), rect.height());
        picture->LetClearMask(false);  // else the top left's colour would be the key colour
        page->Children()->Add(picture);
        return pgtool::renderPage(page);
    }

    testsupport::ScopedWidgetApp app;
    QTemporaryDir root;
    const pw::Ref<sheetcraft::DataProvider> provider = sheetcraft::uiStatic()->DataProvider();
};

TEST_F(MetafilePage, APagePictureThatIsAMetafileIsDrawnAtItsSize)
{
    // 20 × 10: red on the left half, blue on the right.
    metafiletest::EmfWriter emf(20, 10);
    metafiletest::WmfWriter wmf(20, 10);
    for (const auto& [writer, name] : {std::pair<metafiletest::Writer*, const char*>{&emf, "halves.emf"},
                                       std::pair<metafiletest::Writer*, const char*>{&wmf, "halves.wmf"}}) {
        SCOPED_TRACE(name);
        writer->pen(5, 0, 0);
        writer->brush(0, metafiletest::rgb(255, 0, 0));
        writer->rectangle(0, 0, 10, 10);
        writer->brush(0, metafiletest::rgb(0, 0, 255));
        writer->rectangle(10, 0, 20, 10);
        const QImage drawn = shown(QString::fromLatin1(name), writer->bytes(), QRect(50, 50, 200, 100));
        ASSERT_EQ(drawn.size(), QSize(300, 200));
        EXPECT_EQ(drawn.pixel(100, 100), qRgb(255, 0, 0));
        EXPECT_EQ(drawn.pixel(200, 100), qRgb(0, 0, 255));
        // Ten times its own size, the edge between the halves stays one step.
        EXPECT_EQ(drawn.pixel(149, 100), qRgb(255, 0, 0));
        EXPECT_EQ(drawn.pixel(150, 100), qRgb(0, 0, 255));
    }
}

// Pages recorded at a printer's resolution as page pictures: A4 across at
// 1200 DPI (14031 × 9921 pixels at its own size, 557 MB), and a small file
// whose frame claims 16384 × 16384 pixels at 1200 DPI (a gigabyte). Each is
// drawn whole at the picture's size, at that size's cost.
TEST_F(MetafilePage, APageRecordedAtAPrintersResolutionIsDrawnWholeAtThePicturesSize)
{
    constexpr qint64 kBound = qint64(32) << 20;
    const std::pair<const char*, QByteArray> pages[] = {
        {"a4.emf", metafiletest::quartersEmf(14031, 9921, 1200)},
        {"claimed.emf", metafiletest::claimedGiantEmf()},
    };
    for (const auto& [name, bytes] : pages) {
        SCOPED_TRACE(name);
        const testsupport::MemoryGrowth growth;
        const QImage drawn = shown(QString::fromLatin1(name), bytes, QRect(10, 10, 280, 180));
        ASSERT_EQ(drawn.size(), QSize(300, 200));
        EXPECT_EQ(drawn.pixel(5, 5), qRgb(255, 255, 255));
        EXPECT_EQ(drawn.pixel(10 + 70, 10 + 45), qRgb(0, 0, 255));
        EXPECT_EQ(drawn.pixel(10 + 210, 10 + 135), qRgb(255, 0, 0));
        EXPECT_EQ(drawn.pixel(10 + 279, 10 + 179), qRgb(255, 0, 0)) << "the frame reaches the picture's far corner";
        EXPECT_EQ(drawn.pixel(10 + 210, 10 + 45), qRgb(255, 255, 255));
        EXPECT_TRUE(growth.under(kBound));
    }
}

}  // namespace
