#pragma once
// The members the gradient and texture brushes share (not published to
// users): each takes the brush type the caller stands for, and a brush of
// another type answers 2 (GdipBrush.h says what they do).

#include "platform/graphics/GdipBrush.h"

namespace pw::gdip {
// A texture's repeated picture for the use, placed by its transform.
QBrush textureBrush(const Brush& b, BrushUse use);
}  // namespace pw::gdip

namespace pw::gdip::gradient {

Status getWrapMode(Handle h, int32_t type, WrapMode& wrap);
Status setWrapMode(Handle h, int32_t type, WrapMode wrap);
Status getGamma(Handle h, int32_t type, bool& useGamma);
Status setGamma(Handle h, int32_t type, bool useGamma);
Status getBlendCount(Handle h, int32_t type, int32_t& count);
Status getBlend(Handle h, int32_t type, std::span<float> factors, std::span<float> positions);
Status setBlend(Handle h, int32_t type, std::span<const float> factors, std::span<const float> positions);
Status setSigmaBlend(Handle h, int32_t type, float focus, float scale);
Status setLinearBlend(Handle h, int32_t type, float focus, float scale);
Status getPresetCount(Handle h, int32_t type, int32_t& count);
Status getPreset(Handle h, int32_t type, std::span<ARGB> colours, std::span<float> positions);
Status setPreset(Handle h, int32_t type, std::span<const ARGB> colours, std::span<const float> positions);
Status setTransform(Handle h, int32_t type, Handle matrix);
Status getTransform(Handle h, int32_t type, Handle matrix);
Status resetTransform(Handle h, int32_t type);
Status multiplyTransform(Handle h, int32_t type, Handle matrix, MatrixOrder order);
Status translateTransform(Handle h, int32_t type, float dx, float dy, MatrixOrder order);
Status scaleTransform(Handle h, int32_t type, float sx, float sy, MatrixOrder order);
Status rotateTransform(Handle h, int32_t type, float angle, MatrixOrder order);

}  // namespace pw::gdip::gradient
