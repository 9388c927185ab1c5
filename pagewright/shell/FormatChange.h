#pragma once
// The format dialog's result applied to the page: the edited clone goes to
// the designer's SetContent, which applies the differences, copies the
// format to the other selected texts and pictures, records one undo step
// and redraws.

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/pPropChanges.h"

class QWidget;

namespace pagewright::shell {

// Whether a change set, nested sets included, holds no change.
bool formatChangesEmpty(const pw::Ref<sheetcraft::pPropChanges>& set);

// The dialog shown modally on a clone, which it edits in place.
void showFormatDialog(const pw::Ref<sheetcraft::IWSObject>& clone, QWidget* parent = nullptr);

// The edited clone of the object on oLy applied through SetContent, the
// format copied to the other selected texts and pictures. A clone the
// author left unchanged is not handed on: a text's change set always holds
// its base's entry, which the designer would record as a step, and the
// siblings would take the object's whole format. True when applied.
bool applyFormatClone(const pw::Ref<sheetcraft::IUIPrivate>& oUI, const pw::Ref<layerdeck::qoLayer>& oLy,
                      const pw::Ref<sheetcraft::IWSObject>& oWsObj, const pw::Ref<sheetcraft::IWSObject>& clone);

// The page window's way into the dialog on an object (its layer selected
// first when it is not): a clone of the object, the dialog shown modally on
// it, then applyFormatClone. True when something changed.
bool editObjectFormat(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj,
                      QWidget* parent = nullptr);

}  // namespace pagewright::shell
