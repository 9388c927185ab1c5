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

// The page window's way into the dialog on an object (its layer selected
// first when it is not): a clone of the object, the dialog
// shown modally on it, then the clone applied through SetContent. A clone
// the author left unchanged is not applied, so no step is recorded (a
// text's change set always holds its base's entry, which the designer
// would record). True when something changed.
bool editObjectFormat(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj,
                      QWidget* parent = nullptr);

}  // namespace pagewright::shell
