#include "sheetcraft/kinds/MissingMark.h"

#include <QImage>

namespace sheetcraft {

namespace {
// Top row first, one letter a pixel: k black, w white, g green, r red,
// s light grey, b blue, d grey.
constexpr const char* kMarkRows[] = {
    "dddddddddddddd", "dwwwwwwwwwwwsk", "dwdddddwwwwwsk", "dwdrrrkwwwwwsk", "dwdrrrkwwwwwsk", "dwdrrrkwwwwwsk",
    "dwdkkkkwdddwsk", "dwwwwwwdgggksk", "dwwwwwwdgggksk", "dwwwwdwdgggksk", "dwwwdbkwkkkwsk", "dwwdbbbkwwwwsk",
    "dwdbbbbbkwwwsk", "dwkkkkkkkwwwsk", "dssssssssssssk", "kkkkkkkkkkkkkk",
};

QRgb markColour(char letter)
{
    switch (letter) {
        case 'w': return qRgb(255, 255, 255);
        case 'g': return qRgb(0, 128, 0);
        case 'r': return qRgb(255, 0, 0);
        case 's': return qRgb(192, 192, 192);
        case 'b': return qRgb(0, 0, 255);
        case 'd': return qRgb(128, 128, 128);
        default: return qRgb(0, 0, 0);
    }
}

pw::Ref<pw::Picture> buildMark()
{
    QImage image(14, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, markColour(kMarkRows[y][x]));
    return pw::Picture::fromImage(image);
}
}  // namespace

pw::Ref<pw::Picture> missingPictureMark()
{
    // Kept to the end of the process: the picture's handle must not outlive
    // the handle table at exit.
    static const auto* const mark = new pw::Ref<pw::Picture>(buildMark());
    return *mark;
}

}  // namespace sheetcraft
