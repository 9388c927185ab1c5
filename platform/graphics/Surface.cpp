#include "platform/graphics/Surface.h"

#include <QPainter>

namespace pw::gfx {

Surface::Surface(QImage image) : image_(std::move(image)) {}

Surface::~Surface() { endPainter(); }

QPainter* Surface::painter(const void* client, bool* firstForClient)
{
    if (!painter_) {
        if (image_.isNull() || image_.format() == QImage::Format_Indexed8 || image_.format() == QImage::Format_Mono ||
            image_.format() == QImage::Format_MonoLSB)
            return nullptr;
        if (rawTouched_ && isOpaqueRgb()) {
            for (int y = 0; y < image_.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
                for (int x = 0; x < image_.width(); ++x) row[x] |= 0xFF000000u;
            }
        }
        rawTouched_ = false;
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&image_)) {
            painter_.reset();
            return nullptr;
        }
        lastClient_ = nullptr;
    }
    if (firstForClient) *firstForClient = lastClient_ != client;
    lastClient_ = client;
    return painter_.get();
}

QImage& Surface::pixels()
{
    endPainter();
    rawTouched_ = true;
    return image_;
}

void Surface::replace(QImage image)
{
    endPainter();
    rawTouched_ = true;
    image_ = std::move(image);
}

void Surface::endPainter()
{
    if (painter_) painter_->end();
    painter_.reset();
    lastClient_ = nullptr;
}

}  // namespace pw::gfx
