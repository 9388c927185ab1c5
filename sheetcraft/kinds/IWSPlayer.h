#pragma once
// The player interface: what the designer drives a control through that it
// places over an object's layer in view mode (documents, web pages, Flash
// movies, slide shows and videos). It binds the control to the layer,
// hands it the object to show, keeps it over the layer while the page
// scrolls and unloads it when the page goes.
//
// IWSPlayer, the public class of that name, does nothing: its methods
// return at once, Visible reads false and Layer reads empty. It is made by
// name through its class registration ("Sheetcraft.IWSPlayer"), not by
// NewInstance, and no page holds it.

#include "platform/Variant.h"
#include "sheetcraft/Api.h"

#include <cstdint>

namespace layerdeck {
class qoLayer;
}

namespace sheetcraft {

// The interface, in slot order.
class SHEETCRAFT_API IWSPlayerInterface : public virtual pw::Object {
public:
    // o: the page object to show; the last five arguments carry nothing.
    virtual void LoadFile(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& o, int32_t lhWnd, int32_t lX,
                          int32_t Ly, int32_t lWidth, int32_t lHeight) = 0;
    virtual void Unload() = 0;
    // The rectangle in pixels on the host window's visible area.
    virtual void Move(const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
                      const pw::Variant& lHeight) = 0;
    virtual bool Visible() = 0;
    virtual void LetVisible(bool value) = 0;
    virtual pw::Ref<layerdeck::qoLayer> Layer() = 0;
    // Let and set both store the reference.
    virtual void SetLayer(const pw::Ref<layerdeck::qoLayer>& value) = 0;
};

// The creatable class whose members do nothing.
class SHEETCRAFT_API IWSPlayer : public IWSPlayerInterface {
public:
    void LoadFile(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, int32_t, int32_t, int32_t, int32_t,
                  int32_t) override
    {
    }
    void Unload() override {}
    void Move(const pw::Variant&, const pw::Variant&, const pw::Variant&, const pw::Variant&) override {}
    bool Visible() override { return false; }
    void LetVisible(bool) override {}
    pw::Ref<layerdeck::qoLayer> Layer() override;
    void SetLayer(const pw::Ref<layerdeck::qoLayer>&) override {}

    const pw::MemberTable* memberTable() const override;
};

}  // namespace sheetcraft
