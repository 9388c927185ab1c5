#pragma once
// The format dialog's result applied to the page as one undoable change:
// the differences between the page object and its edited clone, applied
// to the object, its layer redrawn, and recorded on the designer's undo
// list. Undo cancels the set, redo applies it again.

#include "sheetcraft/designer/UndoCommands.h"
#include "sheetcraft/model/pPropChanges.h"

namespace pagewright::shell {

class pRDFormatChange final : public sheetcraft::pRDCommand {
public:
    static constexpr const char* kClassName = "pRDFormatChange";
    // False, recording and changing nothing, when the clone holds no change.
    static bool Apply(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj,
                      const pw::Ref<sheetcraft::IWSObject>& oEdited);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return sheetcraft::qoURWsObjPropChanges; }
    pw::Ref<sheetcraft::pPropChanges> Changes() const { return changes_; }

protected:
    QString TipWord() override { return QStringLiteral("格式"); }

private:
    void redrawObject();

    pw::Ref<sheetcraft::IWSObject> object_;
    pw::Ref<sheetcraft::pPropChanges> changes_;
};

// Whether a change set, nested sets included, holds no change.
bool formatChangesEmpty(const pw::Ref<sheetcraft::pPropChanges>& set);

// The page window's way into the dialog: a clone of the object, the dialog
// shown modally on it, then the clone applied as one undoable change.
// True when something changed.
bool editObjectFormat(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<sheetcraft::IWSObject>& oWsObj,
                      QWidget* parent = nullptr);

}  // namespace pagewright::shell
