#pragma once
// A sample layer tree that shows every kind of recorded drawing the layer
// library replays, and its rendering as the work space renders its back
// buffer. layerdemo renders it to a PNG file; the layer library's tests
// check its pixels. The positions below are where each part lands.

#include "layerdeck/layers/qoLayer.h"

#include <QImage>
#include <QString>

namespace layerdemo {

struct DemoTree {
    pw::Ref<layerdeck::qoLayer> root;  // 1024 x 768 at (0, 0)
    pw::Ref<layerdeck::qoLayer> background, text, pictures, panel, button, radio, blend, hidden, priority, later, own,
        selected, fixed;
};

// Layer rectangles (left, top, width, height) in work-space pixels.
struct Box {
    int x, y, w, h;
};
inline constexpr Box kGradientBand{0, 0, 1024, 40};
inline constexpr Box kGrid{0, 50, 1024, 50};  // points every 10 pixels
inline constexpr Box kFrame{10, 110, 300, 60};
inline constexpr Box kSides{0, 200, 1014, 30};  // left and right sides
inline constexpr Box kText{20, 260, 400, 160};
inline constexpr Box kStringBox{30, 270, 380, 40};
inline constexpr Box kRichBox{30, 320, 380, 40};
inline constexpr Box kLabel{30, 370, 200, 30};    // bordered, light yellow
inline constexpr Box kTurned{250, 362, 150, 56};  // turned by 45 degrees, red ink, transparent
inline constexpr Box kPictures{450, 260, 540, 180};
inline constexpr Box kKeyed{460, 270, 40, 40};  // magenta around a blue square
inline constexpr Box kAlpha{510, 270, 40, 40};  // opaque red left half
inline constexpr Box kCut{560, 270, 50, 40};    // a ramp from column 10
inline constexpr Box kPanel{460, 330, 200, 100};
inline constexpr Box kButton{50, 460, 120, 40};
inline constexpr Box kRadio{200, 460, 120, 40};
inline constexpr Box kBlend{350, 460, 100, 40};
inline constexpr Box kHidden{600, 460, 50, 50};
inline constexpr Box kPriority{500, 520, 60, 60};
inline constexpr Box kLater{530, 550, 60, 60};
inline constexpr Box kOwn{650, 520, 80, 60};
inline constexpr Box kSelected{800, 520, 100, 60};
inline constexpr Box kFixed{900, 700, 50, 30};

inline constexpr int32_t kButtonFace = int32_t(0x8000000F);
inline constexpr int32_t kPicturesBack = 0xE0E0E0;
inline constexpr int32_t kLabelBack = 0xC0FFFF;

// Builds the tree; the pictures it records from files are written into
// folder first (which must exist).
DemoTree buildDemoTree(const QString& folder);

// Lays the whole tree out into a new 1024 x 768 DIB-mode surface with its
// GDI+ graphics (text hint 5, smoothing 4), as the work space does, and
// answers the pixels.
QImage renderTree(const DemoTree& tree);
// LayoutAndOutput of one layer: its subtree at (0, 0).
QImage renderLayer(const pw::Ref<layerdeck::qoLayer>& layer);

}  // namespace layerdemo
