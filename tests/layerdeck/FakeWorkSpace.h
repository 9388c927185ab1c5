/*
 * Replaces the real work space so that layer code can run without a window. Requests that would
 * change or draw something are appended as text to one list in the order they arrive, and tests
 * compare that list. Plain questions, such as whether it is locked, are answered from public
 * fields and leave no entry, so an empty list means that no such request was made. A root layer
 * made here passes its requests on once it has been given the work space.
 */
#pragma once
// A work space for layer tests: it records what layers ask of it and
// answers with what the test set.

#include "layerdeck/layers/IWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace layerdecktest {

class FakeWorkSpace : public layerdeck::IWorkSpace {
public:
    void SetLayerSelected(const pw::Ref<layerdeck::qoLayer>& layer, bool selected) override
    {
        // The layer must not be null here, unlike in Layout2, which logs a null layer with an
        // empty name.
        calls << QStringLiteral("SetLayerSelected(%1,%2)").arg(layer->Name()).arg(selected);
    }
    bool IsLocked() override { return locked; }
    int32_t LyFocusAppearance() override { return appearance; }
    void Relayout() override { calls << QStringLiteral("Relayout"); }
    void Layout2(const pw::Ref<layerdeck::qoLayer>& layer) override
    {
        calls << QStringLiteral("Layout2(%1)").arg(layer ? layer->Name() : QString());
    }
    std::optional<layerdeck::VisibleArea> Visible() override { return area; }
    bool EnsureVisibleRgn(const paintwell::RECT& r) override
    {
        calls << QStringLiteral("EnsureVisibleRgn(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
        return true;
    }

    pw::Ref<paintwell::IImage> CacheBitmap2(const QString& sFile, int32_t lW, int32_t lH, int32_t sx, int32_t sy,
                                            int32_t sw, int32_t sh) override
    {
        calls << QStringLiteral("CacheBitmap2(%1,%2,%3,%4,%5,%6,%7)")
                     .arg(sFile)
                     .arg(lW)
                     .arg(lH)
                     .arg(sx)
                     .arg(sy)
                     .arg(sw)
                     .arg(sh);
        // The same image whatever was asked for, and null until a test sets one.
        return cached;
    }

    bool locked = false;
    int32_t appearance = layerdeck::qoLyFAppearanceHandle;
    // Empty until a test sets it, which means no visible area is reported.
    std::optional<layerdeck::VisibleArea> area;
    QStringList calls;
    pw::Ref<paintwell::IImage> cached;  // what CacheBitmap2 answers
};

// A root layer of the work space, as the work space makes it.
inline pw::Ref<layerdeck::qoLayer> makeRoot(const pw::Ref<FakeWorkSpace>& ws = {})
{
    auto root = pw::makeRef<layerdeck::qoLayer>();
    root->Init("oRoot", 0, 0, 1024, 768, false, false);
    // Without a work space the tree still works for tests that only need geometry.
    if (ws) root->SetWorkSpacePtr(ws);
    return root;
}

}  // namespace layerdecktest
