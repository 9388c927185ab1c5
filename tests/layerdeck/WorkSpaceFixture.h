#pragma once
// The work-space tests' fixture: a work space on a 1024 × 768 fake host
// with a recording listener, a small page tree and pixel helpers.

#include "DrawingFixture.h"
#include "MessageDriver.h"
#include "RecordingListener.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "platform/window/FakeHost.h"

#include <gtest/gtest.h>

namespace workspacetest {

using namespace pw::window;
using layerdeck::qoLayer;
using layerdeck::qoWorkSpace;
using layerdecktest::CallbackSinker;
using pw::Ref;
using testsupport::MessageDriver;
using testsupport::RecordingListener;

constexpr int32_t kPage = 0xEEEEEE, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

inline QRgb rgbOf(int32_t colorRef) { return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

// Fills its own surface red on the left half.
class HalfRed : public layerdeck::IDraw {
public:
    void Draw(const Ref<qoLayer>&, const layerdecktest::GdiRef& gr, const layerdecktest::PlusRef&) override
    {
        paintwell::cGDIPlusGlobal factory;
        gr->FillRectangle(factory.NewcGDISolidBrush(0x00FFFF)->Brush(), 0, 0, gr->Width() / 2, gr->Height());
    }
};

// Equal pictures, or where they first differ.
inline ::testing::AssertionResult samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure()
               << "sizes " << a.width() << "x" << a.height() << " and " << b.width() << "x" << b.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << std::hex << a.pixel(x, y) << " and " << b.pixel(x, y);
    return ::testing::AssertionSuccess();
}

// Replaces the layer's first record by a fill of the whole layer.
inline void recolor(const Ref<qoLayer>& layer, int32_t color)
{
    layer->Macros()->DrawBackGround(0, 0, -1, -1, color, pw::Variant::missing(), 0);
}

// A small page: an opaque background, an opaque box with a nested child, a
// transparent layer with one filled square, a layer with its own surface
// and a label.
struct Tree {
    Ref<qoLayer> page, box, inner, glass, own, label;
};

inline Tree buildTree(const Ref<qoLayer>& root)
{
    Tree t;
    t.page = root->AppendChild3("page", 0, 0, 1024, 768);
    t.page->Macros()->DrawBackGround(0, 0, -1, -1, kPage);
    t.box = root->AppendChild3("box", 100, 100, 200, 150);
    t.box->Macros()->DrawBackGround(0, 0, -1, -1, kRed);
    t.inner = t.box->AppendChild("inner", 20, 20, 50, 40);
    t.inner->Macros()->DrawBackGround(0, 0, -1, -1, kGreen);
    t.glass = root->AppendChild3("glass", 400, 100, 100, 100);
    t.glass->LetBackStyle(layerdeck::qoBackStyleTransParent);
    t.glass->Macros()->DrawBackGround(10, 10, 20, 20, kBlue);
    t.own = root->AppendChild3("own", 600, 100, 80, 60, true);
    t.own->SetDrawer(pw::makeRef<HalfRed>());
    t.own->Macros()->DrawLine(0, 59, 80, 59, 0, 1, 0);
    t.own->Draw();
    t.label = root->AppendChild3("label", 100, 400, 200, 30);
    auto label = layerdeck::Global().NewLabel();
    label->LetWidth(200);
    label->LetHeight(30);
    label->LetBackColor(0xC0FFFF);
    label->LetCaption(QStringLiteral("标签 Label"));
    t.label->Macros()->DrawLabel(label);
    return t;
}

class WorkSpaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus()); }
    void TearDown() override
    {
        ws->Detach();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    int32_t hWnd() const { return static_cast<int32_t>(host->handle()); }
    QImage window() { return host->surface()->image().convertToFormat(QImage::Format_RGB32); }
    QImage buffer()
    {
        auto picture = ws->Picture();
        return picture ? picture->image().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    QImage full()
    {
        Ref<paintwell::cGDIGraphics> gr;
        Ref<paintwell::cGraphics> grPlus;
        ws->LayoutAndOutput(gr, grPlus);
        return gr->GetPicture(0, 0, -1, -1)->image().convertToFormat(QImage::Format_RGB32);
    }
    // The layers whose BeforeLayout runs, in order.
    void watch(std::initializer_list<Ref<qoLayer>> layers)
    {
        auto sinker = pw::makeRef<CallbackSinker>();
        sinker->beforeLayout = [this](const Ref<qoLayer>& l) { drawn << l->Name(); };
        for (const auto& l : layers) l->SetEventSinker(sinker);
    }

    testsupport::ScopedGuiApp app;
    MessageDriver driver;
    std::shared_ptr<FakeHost> host = FakeHost::create("PictureBox", QSize(1024, 768));
    Ref<qoWorkSpace> ws = pw::makeRef<qoWorkSpace>();
    RecordingListener listener{ws->eventSource()};
    QStringList drawn;
};

}  // namespace workspacetest
