#pragma once
// The host of a designer: the program's page window implements it, and the
// designer (UI) asks it for its window, size and surface, sets its caption,
// and has it create live controls. The designer holds its host weakly. The
// interface's own members do nothing and answer zero, empty or Nothing.

#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

class SHEETCRAFT_API IUIHost : public virtual pw::Object {
public:
    // A host window of the window layer; the work space attaches to it.
    virtual int32_t hwnd() { return 0; }
    virtual int32_t ScaleX(int32_t lWidth, int32_t lFromscale, int32_t lToscale) { return 0; }
    virtual int32_t ScaleY(int32_t lHeight, int32_t lFromscale, int32_t lToscale) { return 0; }
    // The host area in pixels.
    virtual int32_t Width() { return 0; }
    virtual int32_t Height() { return 0; }
    // The host's drawing surface; Nothing when the host has no window.
    virtual pw::Ref<pw::Object> Object() { return {}; }
    virtual QString Caption() { return {}; }
    virtual void LetCaption(const QString& value) {}
    virtual bool Selected() { return false; }
    virtual void LetSelected(bool value) {}
    // A hidden control of that ProgID inside the host surface; Nothing when
    // none can be made.
    virtual pw::Ref<pw::Object> ApplyControl(const QString& sProgID, const QString& sName, const QString& sAliasName)
    {
        return {};
    }
    // The prefix of the host-side player controls' ProgIDs.
    virtual QString LibName() { return {}; }

protected:
    IUIHost() = default;
};

}  // namespace sheetcraft
