// The replay of recorded pictures and images: loading, cutting and scaling
// once, masks, the nine-part drawing and the work space's cache.

#include "DrawingFixture.h"
#include "layerdeck/layers/MacroReplay.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cImage.h"

#include <QFile>
#include <QTemporaryDir>

using layerdeck::MacroRecord;
using layerdeck::qoLayer;
using layerdeck::qoLayerMacro;
using layerdecktest::DrawingTest;
using pw::Ref;
using pw::Variant;

namespace {

const Variant m = Variant::missing();
// Red and blue at full strength, the colour ramp() puts on its keyed pixels. It reads the same
// with red and blue swapped.
constexpr int32_t kMagenta = 0xFF00FF;

// A picture whose pixel (x, y) has red x and green y: the COLORREF x + (y << 8).
QImage ramp(int w, int h, bool keyedCorner = false)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, 0));
    // Pixel (0, 0) supplies the colour for a top-left key. Pixel (5, 5) repeats it away from the
    // corner, so a test can tell keying by colour from merely clearing the corner.
    if (keyedCorner) {
        image.setPixel(0, 0, qRgb(255, 0, 255));
        image.setPixel(5, 5, qRgb(255, 0, 255));
    }
    return image;
}
// Red is the low byte of a COLORREF and green the next, so rampAt(29, 19) is 29 + 19 * 256 = 4893.
// Each source position has its own colour as long as both coordinates stay below 256, which lets a
// pixel on the surface tell where it came from.
int32_t rampAt(int x, int y) { return x + (y << 8); }

// Gives each test a 120 x 80 layer at the root's origin, with list as that layer's own macro list.
// dir is declared ahead of the layers and so is destroyed after them, taking the saved files with
// it.
class PictureReplayTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        root = layerdecktest::makeRoot();
        layer = root->AppendChild("l", 0, 0, 120, 80);
        list = layer->Macros();
    }
    Ref<paintwell::cGDIBitmap> gdiPicture(const QImage& image)
    {
        // RGB32 has no alpha channel, so the picture is opaque and transparency in a result has to
        // come from a mask.
        return factory.NewcGDIBitmapFromPicture(pw::Picture::fromImage(image.convertToFormat(QImage::Format_RGB32)));
    }
    QString save(const QImage& image, const QString& name)
    {
        const QString path = dir.filePath(name);
        // Qt picks the format from the extension in name, so the caller chooses between BMP, PNG
        // and JPEG through the file name.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Makes a file that exists but does not decode, as opposed to one that is missing. The file is
    // closed when f goes out of scope, before the caller uses the path.
    QString junk(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        return f.fileName();
    }
    // The image goes through a PNG file, which is lossless, so the exact ramp colours survive.
    // Each call writes to the same name.
    Ref<paintwell::cImage> plusImage(const QImage& image) { return factory.NewcImageFromFile(save(image, "i.png")); }

    QTemporaryDir dir;
    Ref<qoLayer> root, layer;
    Ref<qoLayerMacro> list;
};

}  // namespace

// A load that fails empties the recorded name, so later replays have nothing left to try. A name
// with an unknown extension is kept as it was. In each case the parameter remains text and the
// surface stays blank.
TEST_F(PictureReplayTest, FileNamesThatDoNotLoadDrawNothing)
{
    struct Case {
        const char* name;
        QString file;
        QString after;  // parameter 0 after the replay
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"unknown extension", dir.filePath("a.xyz"), dir.filePath("a.xyz")},
        {"missing file", dir.filePath("nope.png"), ""},
        {"not a picture", junk("bad.bmp"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->Clear();
        list->DrawPictureFromFile2(c.file);
        replay(*layer, *list);
        // The second replay works on whatever the first one left in the record, and it too must
        // draw nothing.
        replay(*layer, *list);
        const MacroRecord r = list->GetMacro(0);
        EXPECT_EQ(r.Params[0].Kind, layerdeck::kParamText);
        EXPECT_EQ(r.Params[0].Value.toString(), c.after);
        EXPECT_EQ(r.Params[0].State, 0);
        EXPECT_EQ(ink(0, 0, 200, 150), 0);
    }
}

TEST_F(PictureReplayTest, AFileLoadsOnceAndBecomesItsImage)
{
    const QString bmp = save(ramp(30, 20), "r.bmp"), png = save(ramp(30, 20), "r.png");
    list->DrawPictureFromFile2(bmp, 5, 6);
    list->DrawImagePlusFromFile(png, 50, 6);
    replay(*layer, *list);
    const MacroRecord gdi = list->GetMacro(0), plus = list->GetMacro(1);
    // The parameter changes kind: it was recorded as text and now holds the loaded image, which is
    // how later replays avoid the file.
    EXPECT_EQ(gdi.Params[0].Kind, layerdeck::kParamImage);
    EXPECT_TRUE(pw::refCast<paintwell::cGDIBitmap>(gdi.Params[0].Value.toObject()));
    EXPECT_TRUE(pw::refCast<paintwell::cImage>(plus.Params[0].Value.toObject()));
    EXPECT_TRUE(plus.Params[0].Cache.isObject());  // the GDI+ image's cached bitmap
    EXPECT_EQ(gdi.Params[0].State, 0);             // neither cut nor scaled
    EXPECT_EQ(px(5, 6), rampAt(0, 0));
    // The last pixel of a 30 x 20 picture at (5, 6) lies at 5 + 29 = 34 and 6 + 19 = 25. Matching
    // both corners rules out scaling and a shift.
    EXPECT_EQ(px(34, 25), rampAt(29, 19));
    EXPECT_EQ(px(50 + 29, 6 + 19), rampAt(29, 19));
    EXPECT_EQ(ink(0, 0, 200, 150), 2 * 30 * 20);

    // A second replay draws the kept images (the GDI+ one through DrawImageRectv).
    gr->Clear(kBack);
    replay(*layer, *list);
    // Comparing the objects themselves shows that the picture was reused; a fresh load of the same
    // file would look identical on the surface.
    EXPECT_EQ(list->GetMacro(0).Params[0].Value.toObject(), gdi.Params[0].Value.toObject());
    EXPECT_EQ(px(50 + 29, 6 + 19), rampAt(29, 19));
}

TEST_F(PictureReplayTest, CutAndScaleFollowTheSourceRectangleAndTheSize)
{
    struct Case {
        const char* name;
        int type;
        int32_t w, h, sx, sy, sw, sh;
        QList<int> box;  // ink l, t, r, b
        // A value of -1 skips the colour checks, for the case where scaling mixes neighbouring
        // pixels and no exact ramp colour can be expected.
        int32_t topLeft, bottomRight;
        int32_t state;
    };
    // In the first case the drawn size doubles as the size of the cut: 50 x 40 from column 10 runs
    // from source pixel (10, 0) to (59, 39). The second gives no height, so nothing is cut and the
    // whole 100 x 60 source is squeezed to 50 x 60. The last needs neither step and keeps state 0.
    const Case cases[] = {
        {"offset cuts the drawn size", 5, 50, 40, 10, 0, 0, 0, {0, 0, 49, 39}, rampAt(10, 0), rampAt(59, 39), 3},
        {"offset without a whole size only scales", 5, 50, -1, 10, 0, 0, 0, {0, 0, 49, 59}, -1, -1, 3},
        {"the leftmost 30 columns", 17, -1, -1, 0, 0, 30, -1, {0, 0, 29, 59}, rampAt(0, 0), rampAt(29, 59), 3},
        {"already that size", 5, 100, 60, 0, 0, 0, 0, {0, 0, 99, 59}, rampAt(0, 0), rampAt(99, 59), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gr->Clear(kBack);
        list->Clear();
        auto image = gdiPicture(ramp(100, 60));
        // Type 5 takes just an offset into the source, while type 17 takes a full source
        // rectangle; sw and sh matter for the latter alone.
        if (c.type == 5)
            list->DrawIImage(image, 0, 0, c.w, c.h, c.sx, c.sy);
        else
            list->DrawImagePlus(plusImage(ramp(100, 60)), 0, 0, c.w, c.h, c.sx, c.sy, c.sw, c.sh);
        const Ref<pw::Object> before = list->Parmeter(0, 0).toObject();
        replay(*layer, *list);
        EXPECT_EQ(inkBox(), c.box);
        if (c.topLeft >= 0) {
            EXPECT_EQ(px(0, 0), c.topLeft);
            EXPECT_EQ(px(c.box[2], c.box[3]), c.bottomRight);
        }
        const MacroRecord r = list->GetMacro(0);
        EXPECT_EQ(r.Params[0].State, c.state);
        // A cut or scaled picture replaces the recorded object. With state 0 the caller's own
        // object must still be there.
        EXPECT_EQ(r.Params[0].Value.toObject() == before, c.state == 0);
        // A second replay keeps what the first made.
        const Ref<pw::Object> kept = r.Params[0].Value.toObject();
        replay(*layer, *list);
        // The cut must not be repeated on its own result: taking column 10 again from the kept 50
        // x 40 picture would shift the image further with each replay.
        EXPECT_EQ(list->GetMacro(0).Params[0].Value.toObject(), kept);
    }
}

// Both records ask for the top-left key with -2. The GDI picture loses its magenta pixels, while
// an image handed over as a GDI+ object is drawn opaque, magenta included.
TEST_F(PictureReplayTest, TheKeyOfPixelZeroAppliesToGdiPicturesOnly)
{
    const QImage keyed = ramp(20, 20, true);
    list->DrawPicture2(pw::Picture::fromImage(keyed.convertToFormat(QImage::Format_RGB32)), 0, 0, -1, -1, 0, 0, -2);
    list->DrawIImage(plusImage(keyed), 40, 0, -1, -1, 0, 0, -2);
    replay(*layer, *list);
    EXPECT_EQ(px(0, 0), kBack);
    EXPECT_EQ(px(5, 5), kBack);
    EXPECT_EQ(px(6, 5), rampAt(6, 5));
    EXPECT_EQ(px(40, 0), kMagenta);
    EXPECT_EQ(px(45, 5), kMagenta);
}

TEST_F(PictureReplayTest, AFilesMaskKeysItWhicheverClassLoadsIt)
{
    const QImage keyed = ramp(20, 20, true);
    const QString png = save(keyed, "k.png"), bmp = save(keyed, "k.bmp");
    struct Case {
        const char* name;
        QString file;
        bool workSpace;
        // -2 keys on the colour of the top-left pixel, -1 draws opaque, and another value is
        // itself the colour to clear.
        int32_t mask;
        QList<QPoint> cleared;
    };
    // rampAt(6, 5) is 6 + 5 * 256 = 1286, a colour that occurs once in the picture, so that key
    // must clear exactly one pixel.
    const Case cases[] = {
        {"GDI+ image, top-left key", png, false, -2, {{0, 0}, {5, 5}}},
        {"GDI+ image, a colour key", png, false, rampAt(6, 5), {{6, 5}}},
        {"GDI+ image, opaque", png, false, -1, {}},
        {"GDI+ image from the work space's cache", png, true, -2, {{0, 0}, {5, 5}}},
        {"GDI picture, top-left key", bmp, false, -2, {{0, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = pw::makeRef<layerdecktest::FakeWorkSpace>();
        ws->cached = plusImage(keyed);
        list->Clear();
        list->DrawIImageFromFile(c.file, 0, 0, -1, -1, 0, 0, c.mask);
        // The second time draws what the record kept.
        for (int time = 0; time < 2; ++time) {
            gr->Clear(kBack);
            layer->ReplayMacros(c.workSpace ? ws : nullptr, *list, *gr, *grPlus, 0, 0,
                                {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
            // The samples are the two magenta pixels, the pixel with the second case's key colour,
            // and the far corner, which no case clears. The ink count after the loop covers the
            // pixels not sampled here.
            for (QPoint at : {QPoint(0, 0), QPoint(5, 5), QPoint(6, 5), QPoint(19, 19)})
                EXPECT_EQ(px(at.x(), at.y()), c.cleared.contains(at)                     ? kBack
                                              : at == QPoint(0, 0) || at == QPoint(5, 5) ? kMagenta
                                                                                         : rampAt(at.x(), at.y()))
                    << time << ": " << at.x() << "," << at.y();
            EXPECT_EQ(ink(0, 0, 200, 150), 20 * 20 - c.cleared.size()) << time;
        }
        // The cache's image, which other records share, keeps its pixels.
        const auto cached = factory.NewcBitmapFromImage(pw::refCast<paintwell::cImage>(ws->cached));
        // Keying has to work on a copy. This reads the shared image after two masked replays and
        // expects opaque magenta at the corner still.
        EXPECT_EQ(uint32_t(cached->GetPixelN(0, 0)), 0xFFFF00FFu);
    }
}

TEST_F(PictureReplayTest, RunsTileWholeStripsAndOnePiece)
{
    auto strip = plusImage(ramp(10, 2));
    // With a tile 10 wide, 25 needs two whole tiles and half of a third, 20 ends on a tile's edge,
    // 7 is less than one tile, and 0 draws nothing, hence no last column.
    for (auto [run, last] : {std::pair{25, 24}, std::pair{20, 19}, std::pair{7, 6}, std::pair{0, -1}}) {
        SCOPED_TRACE(run);
        gr->Clear(kBack);
        layerdeck::TileStrip(*grPlus, strip, 10, 2, 3, 4, run, true);
        for (int x = 0; x < run; ++x) EXPECT_EQ(px(3 + x, 5), rampAt(x % 10, 1)) << x;
        // The first column after the run must stay blank, which catches a last tile drawn at full
        // width.
        EXPECT_EQ(px(3 + run, 4), kBack);
        EXPECT_EQ(ink(0, 0, 200, 150), 2 * run);
        if (last >= 0) { EXPECT_EQ(px(3 + last, 4), rampAt(last % 10, 0)); }
    }
    gr->Clear(kBack);
    // The false turns the run vertical. Row 24 falls in the third tile, at row 24 - 20 = 4, and
    // row 25 is already past the end.
    layerdeck::TileStrip(*grPlus, plusImage(ramp(2, 10)), 2, 10, 0, 0, 25, false);
    EXPECT_EQ(px(1, 24), rampAt(1, 4));
    EXPECT_EQ(px(1, 25), kBack);
}

TEST_F(PictureReplayTest, ANinePartTextureSpansTheLayer)
{
    // 30 x 30: corners 8 x 8, margins 8; the centre is filled between two colours.
    QImage texture = ramp(30, 30);
    // These two pixels supply the gradient's end colours, red and blue. Neither has any green,
    // unlike the ramp around them, so green in the centre would mean that texture pixels were
    // stretched into it.
    texture.setPixel(15, 15, qRgb(200, 0, 0));
    texture.setPixel(16, 16, qRgb(0, 0, 200));
    auto bitmap = factory.NewcBitmapFromFile(save(texture, "t.png"));
    list->DrawImageTexturely(bitmap, 8, 8, 8, 8, 8, 8, 15, 15, 16, 16, 10, 5);
    replay(*layer, *list);
    // Layer 120 x 80 from (10, 5): corners copied 1:1.
    EXPECT_EQ(px(11, 6), rampAt(1, 1));
    EXPECT_EQ(px(10 + 119, 5 + 79), rampAt(29, 29));
    // The right corners start at 120 - 8 = 112 in the layer and 30 - 8 = 22 in the texture. The
    // next check does the same vertically, with 80 - 8 = 72.
    EXPECT_EQ(px(10 + 112, 5 + 1), rampAt(22, 1));
    EXPECT_EQ(px(10 + 1, 5 + 72), rampAt(1, 22));
    // The top band tiles the 14-column strip from x = 18 over 104 columns.
    EXPECT_EQ(px(18, 6), rampAt(8, 1));
    // The strip is 30 - 8 - 8 = 14 columns wide, so 14 pixels on, texture column 8 comes round
    // again.
    EXPECT_EQ(px(18 + 14, 6), rampAt(8, 1));
    // The centre, (18, 13) to (121, 76), holds the gradient's colours only.
    const int32_t c = px(60, 40);
    EXPECT_EQ(c & 0x00FF00, 0);
    EXPECT_NE(c, kBack);
    EXPECT_EQ(px(10 + 120, 40), kBack);
}

TEST_F(PictureReplayTest, ATextureTooSmallForItsCornersDrawsWhatFits)
{
    auto bitmap = factory.NewcBitmapFromFile(save(ramp(30, 30), "t.png"));
    auto small = root->AppendChild("s", 0, 0, 10, 10);
    // Two 8-pixel corners need 16 pixels and the layer has 10, and the gradient point (99, 99)
    // lies outside the 30 x 30 texture. The test fixes just the start of the first corner and the
    // blank area beyond the layer, not how the overlapping parts combine.
    small->Macros()->DrawImageTexturely(bitmap, 8, 8, 8, 8, 8, 8, 99, 99, 0, 0);
    EXPECT_NO_THROW(replay(*small, *small->Macros()));
    EXPECT_EQ(px(1, 1), rampAt(1, 1));
    EXPECT_EQ(px(12, 12), kBack);
}

TEST_F(PictureReplayTest, TheWorkSpaceCacheIsAskedWithTheTypesSourceRectangle)
{
    auto ws = pw::makeRef<layerdecktest::FakeWorkSpace>();
    // The fake answers each name with this one picture and logs the request, so the files named
    // below need not exist.
    ws->cached = gdiPicture(ramp(40, 30));
    list->DrawPictureFromFile2("a.bmp", 1, 2, 40, 30, 3, 4);
    list->DrawPictureFromFile("b.bmp", 1, 2, 40, 30);
    list->DrawImagePlusFromFile("c.png", 1, 2, -1, -1, 5, 6, 7, 8);
    list->DrawPictureFromFile2("d.png");
    layer->ReplayMacros(ws, *list, *gr, *grPlus, 0, 0, {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
    // The last four numbers are the source rectangle. Type 5 with an offset repeats the drawn size
    // there, type 6 has no source and sends 0,0,-1,-1, and type 17 passes its own four values.
    EXPECT_EQ(ws->calls, (QStringList{"CacheBitmap2(a.bmp,40,30,3,4,40,30)", "CacheBitmap2(b.bmp,40,30,0,0,-1,-1)",
                                      "CacheBitmap2(c.png,-1,-1,5,6,7,8)", "CacheBitmap2(d.png,-1,-1,0,0,-1,-1)"}));
    EXPECT_EQ(list->GetMacro(0).Params[0].State, 3);
    // Asking for a size is enough for state 1 here, even though the answer already measures 40 x
    // 30. Record 0 also asks for an offset and gets 3; record 3 asks for neither.
    EXPECT_EQ(list->GetMacro(1).Params[0].State, 1);
    EXPECT_EQ(list->GetMacro(3).Params[0].State, 0);
    EXPECT_EQ(px(0, 0), rampAt(0, 0));      // the last record, at (0, 0)
    EXPECT_EQ(px(40, 31), rampAt(39, 29));  // the others, at (1, 2)

    ws->cached.reset();  // a failed answer empties the name
    ws->calls.clear();
    list->DrawPictureFromFile2("e.png");
    layer->ReplayMacros(ws, *list, *gr, *grPlus, 0, 0, {.Left = 0, .Top = 0, .Right = 200, .Bottom = 150});
    // The four earlier records hold their pictures by now, so the new name is the single request.
    EXPECT_EQ(ws->calls, QStringList{"CacheBitmap2(e.png,-1,-1,0,0,-1,-1)"});
    EXPECT_EQ(list->GetMacro(4).Params[0].Value.toString(), "");
}

TEST_F(PictureReplayTest, TheLoadsAheadAreTheFilesAWalkWillLoadFirstInDrawingOrder)
{
    const QString a = save(ramp(60, 50), "a.png"), b = save(ramp(30, 20), "b.jpg"), c = save(ramp(10, 10), "c.png"),
                  d = save(ramp(10, 10), "d.png");
    // The same tree is built twice, on two roots, because drawing changes the records: the first
    // root serves the load-ahead path and the second the plain walk.
    const auto grow = [&](const Ref<qoLayer>& top) {
        top->Macros()->DrawBackGround(0, 0, -1, -1, 0xFFFFFF, -1, -1, -1);
        auto first = top->AppendChild("l", 0, 0, 120, 80);
        first->Macros()->DrawIImageFromFile(a, 0, 0, 50, 40, 0, 0, -1);  // scaled whole
        first->Macros()->DrawPictureFromFile2(a, 60, 0, 20, 10, 5, 5);    // cut: scaled from its cut
        first->Macros()->DrawImagePlusFromFile(a, 0, 45, -1, 30);         // its own width
        first->Macros()->DrawIImageFromFile(a, 70, 20, 50, 40, 0, 0, -1); // a size asked again
        auto second = top->AppendChild("m", 130, 10, 50, 50);
        second->Macros()->DrawPictureFromFile(b, 0, 0);  // at its own size
        second->Macros(layerdeck::qoMAWMouseTrack, true)->DrawPictureFromFile2(d, 0, 0, 5, 5);  // a state not drawn
        second->Macros(layerdeck::qoMAWNormarl, false)->DrawPictureFromFile2(c, 0, 25, 7, 9);  // after the own surface
        auto hidden = top->AppendChild("h", 0, 0, 50, 50);
        hidden->Macros()->DrawPictureFromFile2(d);
        hidden->LetVisible(false);
        auto outside = top->AppendChild("o", 500, 500, 50, 50);
        outside->Macros()->DrawPictureFromFile2(d);
    };
    grow(root);
    const paintwell::RECT part{.Left = 0, .Top = 0, .Right = 200, .Bottom = 150};
    layerdeck::PictureLoadsAhead loads;
    root->CollectPictureLoads(loads, part);
    EXPECT_EQ(loads.files, (QStringList{a, b, c}));
    // File a is recorded four times but has two sizes here: 50 x 40 is listed once although asked
    // twice, and the 20 x 10 request is left out because it scales a cut and not the whole file.
    EXPECT_EQ(loads.sizes[a], (std::vector<QSize>{{50, 40}, {-1, 30}}));
    // b is drawn at its own size, so it is listed as a file to load with no scaled size to
    // prepare. File d is absent altogether: its records sit in an undrawn state, a hidden layer
    // and a layer outside the part.
    EXPECT_TRUE(loads.sizes[b].empty());
    EXPECT_EQ(loads.sizes[c], (std::vector<QSize>{{7, 9}}));

    // The part's layout, which loads them ahead, draws what the walk
    // without them draws.
    pw::Ref<paintwell::cGDIGraphics> out;
    pw::Ref<paintwell::cGraphics> outPlus;
    root->LayoutPartAndOutput(part, out, outPlus);
    // A fresh root is needed for the comparison, since the records of the first one already hold
    // their loaded pictures.
    auto plain = layerdecktest::makeRoot();
    grow(plain);
    layout(plain);
    int differing = 0;
    // Counting the differences gives one failure message in place of up to 30,000, one for each
    // pixel.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) differing += out->GetPixel(x, y) != px(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(px(10, 10), out->GetPixel(10, 10));
    EXPECT_NE(px(10, 10), 0xFFFFFF);  // a picture is there

    // Drawn once, the records hold their pictures: nothing more to load.
    layerdeck::PictureLoadsAhead after;
    root->CollectPictureLoads(after, part);
    // The records that were drawn no longer hold file names. Those naming d still do, but they
    // remain outside what this walk draws.
    EXPECT_TRUE(after.files.isEmpty());
}
