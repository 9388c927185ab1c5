/*
 * Builds a sample tree of layers and renders it, whole or one layer at a time, to a QImage. The
 * build step writes two small pictures to disk, appends layers under one root and records drawing
 * commands on them through Macros(). The two render functions take what the build step made and
 * lay it out on a GDI surface paired with GDI+ graphics, which replays the recordings. Both then
 * read the pixels back through the same helper.
 */
#include "DemoTree.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/global/cGDIPlusGlobal.h"

#include <QDir>

namespace layerdemo {

namespace {

using layerdeck::qoLayer;
using pw::Ref;

const pw::Variant m = pw::Variant::missing();

// Fills the layer with its own surface's drawer: white (left out when
// copied) on the left, red top right, the new surface's black elsewhere.
class OwnDrawer : public layerdeck::IDraw {
public:
    // Colours here are COLORREFs with red in the low byte, so 0x0000FF is red.
    void Draw(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>& gr, const Ref<paintwell::cGraphics>&) override
    {
        paintwell::cGDIPlusGlobal factory;
        gr->FillRectangle(factory.NewcGDISolidBrush(0xFFFFFF)->Brush(), 0, 0, 40, 60);
        gr->FillRectangle(factory.NewcGDISolidBrush(0x0000FF)->Brush(), 40, 0, 40, 30);
    }
};

// The box goes through unchanged, in work-space pixels even for a layer inside another layer.
// Drawing positions are instead counted from the layer's own corner, hence the subtractions in the
// recordings below.
Ref<qoLayer> child(const Ref<qoLayer>& parent, const char* name, Box b, bool hasDc = false)
{
    return parent->AppendChild3(name, b.x, b.y, b.w, b.h, hasDc);
}

QImage keyedPicture()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

QImage alphaPicture()
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) image.setPixel(x, y, qRgba(255, 0, 0, 255));
    return image;
}

// Red x and green y: the COLORREF x + (y << 8) at (x, y).
QImage ramp(int w, int h)
{
    // A pixel's colour names its own column and row, so a drawn part shows where it was cut from.
    // This holds up to 256 pixels a side, as qRgb keeps 8 bits per channel.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, 0));
    return image;
}

QImage renderOn(const Ref<paintwell::cGDIGraphics>& gr)
{
    // No picture gives a null QImage. The conversion gives callers one pixel format to read,
    // without alpha.
    const Ref<pw::Picture> picture = gr->GetPicture();
    return picture ? picture->image().convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace

DemoTree buildDemoTree(const QString& folder)
{
    const QDir dir(folder);
    const QString alphaFile = dir.filePath("alpha.png"), textureFile = dir.filePath("texture.png");
    alphaPicture().save(alphaFile);
    ramp(30, 30).save(textureFile);
    paintwell::cGDIPlusGlobal factory;

    DemoTree t;
    t.root = pw::makeRef<qoLayer>();
    t.root->Init("oRoot", 0, 0, 1024, 768, false, false);

    t.background = child(t.root, "background", {0, 0, 1024, 768});
    auto bg = t.background->Macros();
    bg->DrawBackGround(0, 0, -1, -1, kButtonFace);
    bg->DrawGradientBackGround(kGradientBand.x, kGradientBand.y, -1, kGradientBand.h, 0x0000FF, 0xFF0000, true);
    // The grid takes its lower edge, not a height: 50 + 50 = 100.
    bg->DrawGrid(0, kGrid.x, kGrid.y, -1, kGrid.y + kGrid.h, 10, 10);
    bg->DrawFrame(kFrame.x, kFrame.y, kFrame.w, kFrame.h, 0, 1, 0x0000FF, 15);
    // The width of -10 is counted back from the layer's 1024 pixels and gives the 1014 of kSides.
    bg->DrawFrame(kSides.x, kSides.y, -10, kSides.h, 0, 1, 0x00FF00, 5);
    t.hidden = child(t.background, "hidden", kHidden);
    t.hidden->Macros()->DrawBackGround(0, 0, -1, -1, 0xFF00FF);
    t.hidden->LetVisible(false);

    t.text = child(t.root, "text", kText);
    auto text = t.text->Macros();
    text->DrawBackGround(0, 0, -1, -1, 0xFFFFFF);
    text->DrawString(QStringLiteral("页面排版 Pagewright"), QStringLiteral("宋体"), 20.0f, 0, 0, 0, 0,
                     float(kStringBox.x - kText.x), float(kStringBox.y - kText.y), float(kStringBox.w),
                     float(kStringBox.h));
    // RTF sizes count half points, so fs32 is 16-point text. Colour 1 is the blue, because the
    // empty first entry of the colour table is number 0.
    text->DrawRitchText(
        QStringLiteral(R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}})"
                       R"({\colortbl ;\red0\green0\blue255;}\f0\fs32\cf1 \'d6\'d0\'ce\'c4 RTF\par})"),
        float(kRichBox.x - kText.x), float(kRichBox.y - kText.y), float(kRichBox.w), float(kRichBox.h));

    auto label = layerdeck::Global().NewLabel();
    label->Letleft(kLabel.x - kText.x);
    label->LetTop(kLabel.y - kText.y);
    label->LetWidth(kLabel.w);
    label->LetHeight(kLabel.h);
    label->LetBackColor(kLabelBack);
    label->LetBorderStyle(1);
    label->LetAlignment(layerdeck::qoAlignCenterCenter);
    label->LetCaption(QStringLiteral("标签 Label"));
    label->Font()->LetSize(12);
    text->DrawLabel(label);
    auto turned = layerdeck::Global().NewLabel();
    turned->Letleft(kTurned.x - kText.x);
    turned->LetTop(kTurned.y - kText.y);
    turned->LetWidth(kTurned.w);
    turned->LetHeight(kTurned.h);
    turned->LetBackStyle(0);
    turned->LetForeColor(0x0000FF);
    turned->LetEscapement(45);
    turned->LetCaption(QStringLiteral("斜 Turned"));
    turned->Font()->LetSize(12);
    text->DrawLabel(turned);

    t.pictures = child(t.root, "pictures", kPictures);
    auto pics = t.pictures->Macros();
    pics->DrawBackGround(0, 0, -1, -1, kPicturesBack);
    // The missing values skip optional arguments so that the last one can be given.
    pics->DrawPicture2(pw::Picture::fromImage(keyedPicture()), kKeyed.x - kPictures.x, kKeyed.y - kPictures.y, m, m, m,
                       m, -2);
    pics->DrawImagePlusFromFile(alphaFile, kAlpha.x - kPictures.x, kAlpha.y - kPictures.y);
    // The source starts at column 10, so the drawn part has red 10 at its left edge and, 50
    // columns wide, red 59 at its right.
    pics->DrawIImage(factory.NewcGDIBitmapFromPicture(pw::Picture::fromImage(ramp(100, 60))), kCut.x - kPictures.x,
                     kCut.y - kPictures.y, kCut.w, kCut.h, 10, 0);
    pics->DrawImagePlus(factory.NewcImageFromFile(textureFile), kCut.x + kCut.w + 10 - kPictures.x,
                        kCut.y - kPictures.y, 60, 60, 5, 5, 20, 20);
    t.panel = child(t.pictures, "panel", kPanel);
    t.panel->Macros()->DrawImageTexturely(factory.NewcBitmapFromFile(textureFile), 8, 8, 8, 8, 8, 8, 15, 15, 16, 16);

    t.button = child(t.root, "button", kButton);
    t.button->Macros()->DrawBackGround(0, 0, -1, -1, kButtonFace);
    t.button->Macros()->ActAsButton();
    t.button->LetOnTrack(true);
    t.radio = child(t.root, "radio", kRadio);
    t.radio->Macros()->DrawBackGround(0, 0, -1, -1, kButtonFace);
    t.radio->Macros()->ActAsRadioButton();
    t.radio->Macros()->LetRadioTag(1);
    t.blend = child(t.root, "blend", kBlend);
    t.blend->Macros()->DrawBackGround(0, 0, -1, -1, 0);
    t.blend->Macros()->OutputBlendly(0xFFFFFF, uint8_t(128));

    t.priority = child(t.root, "priority", kPriority);
    t.priority->Macros()->DrawBackGround(0, 0, -1, -1, 0xFF0000);
    // The next layer, appended after this one, overlaps it from (530, 550) to (560, 580), so that
    // square shows which of them wins when the flag is set.
    t.priority->LetHasPriorityToLayout(true);
    t.later = child(t.root, "later", kLater);
    t.later->Macros()->DrawBackGround(0, 0, -1, -1, 0x00FF00);

    t.own = child(t.root, "own", kOwn, true);
    t.own->SetDrawer(pw::makeRef<OwnDrawer>());
    t.own->Macros()->DrawLine(0, kOwn.h - 1, kOwn.w, kOwn.h - 1, 0, 1, 0x00FFFF);  // any list shows the surface
    // Neither render function calls Draw(), so it happens here, once own has its drawer. The
    // layers selected and fixed are appended later and take no part in this call.
    t.root->Draw();

    t.selected = child(t.root, "selected", kSelected);
    t.selected->Macros()->DrawBackGround(0, 0, -1, -1, 0x00FFFF);
    t.selected->ParseSelectMark(3);
    t.selected->LetLyFocusAppearance(3);
    t.selected->RebuildHandles(false, 3);

    // The layer's own box is a single pixel. The region added next gives the 50 by 30 area at
    // (900, 700), so the background spells out its size and does not use -1.
    t.fixed = child(t.root, "fixed", {0, 0, 1, 1});
    t.fixed->AddProjectRgn(kFixed.x, kFixed.y, kFixed.w, kFixed.h, true);
    t.fixed->Macros()->DrawBackGround(0, 0, kFixed.w, kFixed.h, 0x808000, 0);
    return t;
}

QImage renderTree(const DemoTree& tree)
{
    paintwell::cGDIPlusGlobal factory;
    layerdeck::LayoutContext ctx;
    ctx.gr = factory.NewcGDIGraphicsFromSize2(tree.root->Width(), tree.root->Height());
    // Made over the DC of the GDI surface, so both kinds of drawing land on the same pixels. The
    // hints must be set before the layout, which does the drawing.
    ctx.grPlus = factory.NewcGraphicsFromHDC(ctx.gr->Native());
    ctx.grPlus->SetTextRenderingHint(5);
    ctx.grPlus->SetSmoothingMode(4);
    tree.root->LayoutDeeply(ctx, tree.root->Rect());
    QImage image = renderOn(ctx.gr);
    ctx.grPlus->Dispose();
    return image;
}

QImage renderLayer(const pw::Ref<layerdeck::qoLayer>& layer)
{
    Ref<paintwell::cGDIGraphics> gr;
    Ref<paintwell::cGraphics> grPlus;
    // Both references go in empty and come back holding the surfaces the layer was drawn on.
    // grPlus must be set by then, since it is used without a test.
    layer->LayoutAndOutput(gr, grPlus);
    QImage image = renderOn(gr);
    grPlus->Dispose();
    return image;
}

}  // namespace layerdemo
