#pragma once
// The rendering benchmark's page: 1024 × 768, 200 objects (120 pictures
// stretched from 12 JPEG and PNG files, 70 plain texts in Chinese and Latin
// on back colours, 10 buttons with a caption), written as a page file in a
// temporary folder, with what a direct QPainter drawing of it needs.

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/modCreator.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <vector>

namespace benchpage {

using namespace sheetcraft;

constexpr int kWidth = 1024, kHeight = 768;

inline void startApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

inline QRgb rgbOf(int32_t ole) { return qRgb(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF); }

struct Drawn {
    enum Kind { Picture, Text } kind;
    QRect rect;
    int file = 0;
    int32_t back = -1;
    QString text, font;
    float size = 12;
};

struct Fixture {
    QTemporaryDir dir;
    QString pageFile;
    QStringList files;
    std::vector<Drawn> drawn;  // in drawing order, absolute rectangles

    Fixture()
    {
        // 12 files of 64 to 640 pixels, half JPEG and half PNG.
        for (int i = 0; i < 12; ++i) {
            const int side = 64 + i * 52;
            QImage image(side, side * 3 / 4, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient g(0, 0, side, side);
            g.setColorAt(0, QColor::fromHsv(i * 30, 200, 230));
            g.setColorAt(1, QColor::fromHsv((i * 30 + 90) % 360, 160, 120));
            p.fillRect(image.rect(), g);
            p.end();
            const QString file = dir.filePath(QStringLiteral("p%1.%2").arg(i).arg(i % 2 ? "png" : "jpg"));
            image.save(file, i % 2 ? "PNG" : "JPG", 90);
            files << file;
        }
        auto page = modCreator::NewPage(QStringLiteral("{BENCH}"), QStringLiteral("bench"), kWidth, kHeight, 0xFFFFFF);
        page->Image()->LetBackColor(0xFFFFFF);
        auto objects = page->Children();
        auto rectAt = [](int i, int w, int h) {
            return QRect((i * 97) % (kWidth - w), (i * 61) % (kHeight - h), w, h);
        };
        for (int i = 0; i < 120; ++i) {
            const QRect r = rectAt(i, 60 + i % 5 * 30, 40 + i % 4 * 25);
            auto p = pw::makeRef<sheetcraft::Picture>();
            p->Url()->Init(qoSrcFile, files[i % 12]);
            p->LetClearMask(false);
            p->SetRect(r.x(), r.y(), r.width(), r.height());
            objects->Add(p);
            drawn.push_back({Drawn::Picture, r, i % 12, -1, {}, {}, 12});
        }
        auto text = [&](int i, QRect r, const QPoint& offset) {
            auto t = pw::makeRef<sheetcraft::Text>();
            t->LetText(i % 2 ? QStringLiteral("版面设计第%1页内容").arg(i)
                             : QStringLiteral("Page layout %1 ok").arg(i));
            t->Letfontname(i % 2 ? QStringLiteral("宋体") : QStringLiteral("Arial"));
            t->LetSize(10 + i % 4 * 2);
            t->LetBackColor(0x101010 * (i % 8) + 0x808080);
            t->SetRect(r.x(), r.y(), r.width(), r.height());
            drawn.push_back(
                {Drawn::Text, r.translated(offset), 0, t->BackColor(), t->GetText(), t->fontname(), t->Size()});
            return t;
        };
        for (int i = 0; i < 70; ++i) objects->Add(text(i, rectAt(i + 300, 180, 30), {}));
        for (int i = 0; i < 10; ++i) {
            const QRect r = rectAt(i + 700, 120, 36);
            auto b = pw::makeRef<Button>();
            b->SetRect(r.x(), r.y(), r.width(), r.height());
            b->Children()->Add(text(i, {0, 0, r.width(), r.height()}, r.topLeft()));
            objects->Add(b);
        }
        pageFile = dir.filePath(QStringLiteral("bench.pg"));
        modCreator::writePageFile(pageFile, page);
    }
};

}  // namespace benchpage

