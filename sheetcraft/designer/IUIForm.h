#pragma once
// A form class that drives a page: the designer hands itself to the form on
// Load and calls Unload when the form is detached (UI.LoadUIForm,
// UI.UnloadUIForm, Destroy). The interface's own members do nothing and
// Name answers empty text. Name, Load and Unload are reached by name too,
// as a form the written form source makes is.

#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QString>

namespace sheetcraft {

class UI;

class SHEETCRAFT_API IUIForm : public virtual pw::Object {
public:
    virtual QString Name() { return {}; }
    virtual void Load(const pw::Ref<UI>& oUI) {}
    virtual void Unload() {}
    const pw::MemberTable* memberTable() const override;

protected:
    IUIForm() = default;
};

}  // namespace sheetcraft
