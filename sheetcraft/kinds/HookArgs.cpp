/*
 * Turns the loosely typed arguments of the kinds' hooks into checked references and carries grid
 * edits to the designer. A rename runs from applyRename, which edits a copy, to applyEdit, which
 * hands over the live object and the copy together.
 */
#include "sheetcraft/kinds/HookArgs.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"

#include "platform/Error.h"

namespace sheetcraft::hooks {

namespace {
// The reference returned does not count as a holder: it is good only while something else,
// normally the caller's Ref, keeps the object alive.
template <class T>
T& argument(const pw::Ref<pw::Object>& given, const char* what)
{
    if (!given) pw::raise(pw::err::kObjectNotSet, QString::fromLatin1(what));
    auto* typed = dynamic_cast<T*>(given.get());
    if (!typed) pw::raise(pw::err::kTypeMismatch, QString::fromLatin1(what));
    return *typed;
}
}  // namespace

IDesigner& designer(const pw::Ref<pw::Object>& oUI) { return argument<IDesigner>(oUI, "oUI"); }

layerdeck::qoLayer& layer(const pw::Ref<pw::Object>& oLy) { return argument<layerdeck::qoLayer>(oLy, "oLy"); }

IPropList& grid(const pw::Ref<pw::Object>& oPl) { return argument<IPropList>(oPl, "oPl"); }

IPropNode& node(const pw::Ref<pw::Object>& property) { return argument<IPropNode>(property, "property"); }

pw::Ref<DataProvider> provider(IDesigner& ui)
{
    const pw::Ref<Page> page = ui.Page();
    // A page without a provider falls through to the process-wide one, just as a designer without
    // a page does.
    if (page && page->DataProvider()) return page->DataProvider();
    return uiStatic()->DataProvider();
}

void addRow(IPropList& grid, const QString& name, int32_t type, const QString& description, const QString& category,
            const pw::Variant& value)
{
    const pw::Ref<IPropNode> row = grid.NewPropNode(name, type, description, category, value);
    const pw::Ref<IPropNodes> rows = grid.Properties();
    if (!rows) pw::raise(pw::err::kObjectNotSet, QStringLiteral("IPropList.Properties"));
    rows->Add(row);
}

bool isRow(IPropNode& row, const QString& label) { return row.Name().toLower() == label.toLower(); }

void applyEdit(IDesigner& ui, layerdeck::qoLayer& oLy, IWSObject& live, const pw::Ref<IWSObject>& edited)
{
    // The designer may redraw and drop references: the object and its layer
    // stay alive for the call.
    const pw::Ref<IWSObject> keep(&live);
    // These two references are counted holders, so neither object can be destroyed before
    // ApplyWsObjectChanges returns.
    const pw::Ref<layerdeck::qoLayer> layerKept(&oLy);
    ui.ApplyWsObjectChanges(oLy.Parent(), layerKept, keep, edited, false);
}

void applyRename(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy, const pw::Ref<pw::Object>& property,
                 IWSObject& live)
{
    IDesigner& ui = designer(oUI);
    layerdeck::qoLayer& ly = layer(oLy);
    // All three arguments are checked before anything is cloned, so a wrong one raises with no
    // edit begun.
    IPropNode& row = node(property);
    const pw::Ref<IWSObject> copy = live.Clone(true);
    // Only the copy gets the new name; the live object must keep the old one here, so that the
    // designer still has a difference to apply.
    if (isRow(row, kNameRow)) copy->LetName(row.value().toString());
    applyEdit(ui, ly, live, copy);
}

}  // namespace sheetcraft::hooks
