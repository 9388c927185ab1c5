#include "platform/graphics/BalloonShape.h"

#include <cstdlib>

namespace pw::gfx {

namespace {
// The shape is built by cutting inclusive column ranges of one row.
void cut(QRegion& r, int row, int firstCol, int lastCol)
{
    if (lastCol >= firstCol) r -= QRegion(firstCol, row, lastCol - firstCol + 1, 1);
}
}  // namespace

QRegion balloonShape(int32_t W, int32_t h, int32_t tx, int32_t ty, bool balloon)
{
    if (!balloon || W <= 0 || h <= 0) return {};
    constexpr int kTail = kBalloonStem;
    const int H = h + std::abs(ty);
    const bool above = ty > 0;
    const int T = above ? kTail : 0;
    const int B = above ? H : H - kTail;
    QRegion r(0, 0, W, H);
    auto stripRow = [&](int c) { return above ? c : H - 1 - c; };
    for (int c = 0; c < kTail; ++c) {
        const int row = stripRow(c);
        if (tx > 0) {
            cut(r, row, 0, 17);
            cut(r, row, 35, W - 1);
        } else {
            cut(r, row, W - 17, W - 1);
            cut(r, row, 0, W - 36);
        }
    }
    if (tx > 0)
        for (int c = 0; c <= 15; ++c) cut(r, stripRow(c), c + 19, 34);
    else
        for (int c = 0; c <= 17; ++c) cut(r, stripRow(c), W - 35, W - c - 19);
    // The rounded corners of the box.
    cut(r, T, 0, 4);
    cut(r, T + 1, 0, 3);
    cut(r, T + 2, 0, 1);
    cut(r, T + 3, 0, 0);
    cut(r, T + 4, 0, 0);
    cut(r, T, W - 5, W - 1);
    cut(r, T + 1, W - 3, W - 1);
    cut(r, T + 2, W - 2, W - 1);
    cut(r, T + 3, W - 1, W - 1);
    cut(r, T + 4, W - 1, W - 1);
    cut(r, B - 1, 0, 4);
    cut(r, B - 2, 0, 2);
    cut(r, B - 3, 0, 1);
    cut(r, B - 4, 0, 0);
    cut(r, B - 5, 0, 0);
    cut(r, B - 1, W - 5, W - 1);
    cut(r, B - 2, W - 3, W - 1);
    cut(r, B - 3, W - 2, W - 1);
    cut(r, B - 4, W - 1, W - 1);
    cut(r, B - 5, W - 1, W - 1);
    return r;
}

}  // namespace pw::gfx
