#pragma once
// Library-internal helpers of the kinds' hooks: the arguments that arrive as
// objects taken as what they must be, grid rows, and the one shape of an
// edit (a shallow copy handed to the designer).

#include "layerdeck/layers/qoLayer.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/PropGrid.h"

#include <QString>

namespace sheetcraft {

class DataProvider;
class IWSObject;

namespace hooks {

// The argument as its interface: 91 for Nothing, 13 for another object.
IDesigner& designer(const pw::Ref<pw::Object>& oUI);
layerdeck::qoLayer& layer(const pw::Ref<pw::Object>& oLy);
IPropList& grid(const pw::Ref<pw::Object>& oPl);
IPropNode& node(const pw::Ref<pw::Object>& property);

// The data provider of the designer's page, else the process-wide one.
pw::Ref<DataProvider> provider(IDesigner& ui);

// Appends one row made by the grid.
void addRow(IPropList& grid, const QString& name, int32_t type, const QString& description, const QString& category,
            const pw::Variant& value);
// The row is the one of that label (letter case ignored).
bool isRow(IPropNode& row, const QString& label);

// Hands the live object and its edited copy to the designer with the
// layer's parent; the designer applies the difference as one undo step.
void applyEdit(IDesigner& ui, layerdeck::qoLayer& oLy, IWSObject& live, const pw::Ref<IWSObject>& edited);

// The grid edit of a kind whose one row is "名称": a shallow copy renamed
// when the row is that one, handed to the designer either way.
void applyRename(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, const pw::Ref<pw::Object>& property,
                 IWSObject& live);

// The name rows: "名称" with the kind's description and its value.
inline const QString kNameRow = QStringLiteral("名称");
inline const QString kMiscCategory = QStringLiteral("杂项");

}  // namespace hooks
}  // namespace sheetcraft
