#pragma once
// A solid GDI brush of one OLE colour, kept in an inner cGDIBrush that the
// surface's fills take (Brush). Two solid brushes may share an inner brush
// (SetBrush); the GDI brush goes with the inner brush.

#include "paintwell/Api.h"
#include "paintwell/gdi/cGDIBrush.h"

namespace paintwell {

class PAINTWELL_API cGDISolidBrush : public virtual pw::Object {
public:
    cGDISolidBrush();

    pw::Ref<cGDIBrush> Brush() const { return brush_; }
    pw::Ref<cGDISolidBrush> Clone() { return {}; }
    // A system colour is translated; status 1 and colour 0 when the colour
    // does not translate.
    int32_t Create(int32_t Color);
    // Creates nothing (Create makes the brush).
    int32_t CreateIt() { return 0; }
    void Dispose();
    int32_t Color() const { return color_; }
    // Only stored: the brush keeps its colour.
    void LetColor(int32_t value) { color_ = value; }
    int32_t GetType() const { return 0; }
    int32_t Native() const { return brush_->Native(); }
    void SetBrush(const pw::Ref<cGDIBrush>& brush);
    bool IsAvailable() const { return status_ == 0; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<cGDIBrush> brush_;
    int32_t color_ = 0;
    int32_t status_ = 2;
};

}  // namespace paintwell
