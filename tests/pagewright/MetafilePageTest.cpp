// A page picture that is a metafile, through the page renderer of
// `pgtool render`: drawn at the size the page gives it, sharp.

#include "../platform/MetafileWriter.h"
#include "PageRender.h"
#include "WidgetApp.h"

#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

TEST(MetafilePage, APagePictureThatIsAMetafileIsDrawnAtItsSize)
{
    testsupport::ScopedWidgetApp app;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const pw::Ref<sheetcraft::DataProvider> provider = sheetcraft::uiStatic()->DataProvider();
    provider->LoadPath(root.path());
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
        const QString file = root.filePath(QString::fromLatin1(name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(writer->bytes());
        out.close();

        const pw::Ref<sheetcraft::Page> page = sheetcraft::modCreator::NewPage(
            QStringLiteral("{6A0D3E52-6B7C-4C1F-9E2A-5A0F1D7B3C12}"), QStringLiteral("metafile"), 300, 200, 0xFFFFFF);
        page->SetDataProvider(provider);
        auto picture = pw::makeRef<sheetcraft::Picture>();
        picture->Url()->Init(sheetcraft::qoSrcFile, file);
        picture->SetRect(50, 50, 200, 100);
        picture->LetClearMask(false);  // else the top left's red would be the key colour
        page->Children()->Add(picture);
        const QImage shown = pgtool::renderPage(page);
        ASSERT_EQ(shown.size(), QSize(300, 200));
        EXPECT_EQ(shown.pixel(100, 100), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(200, 100), qRgb(0, 0, 255));
        // Ten times its own size, the edge between the halves stays one step.
        EXPECT_EQ(shown.pixel(149, 100), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(150, 100), qRgb(0, 0, 255));
    }
}

// A page recorded at a printer's resolution (A4 across at 1200 DPI, 14031 ×
// 9921 pixels at its own) as a page picture: loaded, and drawn whole at the
// picture's size, at that size's cost.
TEST(MetafilePage, APageRecordedAtAPrintersResolutionIsDrawnWholeAtThePicturesSize)
{
    testsupport::ScopedWidgetApp app;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const pw::Ref<sheetcraft::DataProvider> provider = sheetcraft::uiStatic()->DataProvider();
    provider->LoadPath(root.path());
    constexpr int w = 14031, h = 9921;
    metafiletest::EmfWriter emf(w, h);
    emf.referenceDevice(QSize(12000, 12000), QSize(254, 254));
    emf.pen(5, 0, 0);
    emf.brush(0, metafiletest::rgb(0, 0, 255));
    emf.rectangle(0, 0, w / 2, h / 2);
    emf.brush(0, metafiletest::rgb(255, 0, 0));
    emf.rectangle(w / 2, h / 2, w, h);
    const QString file = root.filePath(u"a4.emf"_qs);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(emf.bytes());
    }
    const pw::Ref<sheetcraft::Page> page = sheetcraft::modCreator::NewPage(
        QStringLiteral("{0B7E5A31-2C4D-4E8F-9A1B-3C5D7E9F1A2B}"), QStringLiteral("a4"), 300, 200, 0xFFFFFF);
    page->SetDataProvider(provider);
    auto picture = pw::makeRef<sheetcraft::Picture>();
    picture->Url()->Init(sheetcraft::qoSrcFile, file);
    picture->SetRect(10, 10, 280, 180);
    picture->LetClearMask(false);
    page->Children()->Add(picture);
    const QImage shown = pgtool::renderPage(page);
    ASSERT_EQ(shown.size(), QSize(300, 200));
    EXPECT_EQ(shown.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(10 + 70, 10 + 45), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(10 + 210, 10 + 135), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(10 + 279, 10 + 179), qRgb(255, 0, 0)) << "the frame reaches the picture's far corner";
    EXPECT_EQ(shown.pixel(10 + 210, 10 + 45), qRgb(255, 255, 255));
}
