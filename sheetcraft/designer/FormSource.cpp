// What a form class written for a page reaches it through, and the source
// of such a class for the page's named objects.

#include "sheetcraft/designer/UI.h"

#include "keelbase/runtime/HookedObject.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/SystemClipboard.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Enums.h"

#include <algorithm>

namespace sheetcraft {

namespace {

// Generates Visual Basic source for a form class that reaches a page's named objects through typed
// properties, and loads or unloads such a form at run time. The layer tree is walked once to
// collect the objects, each read from its layer's tag. The same list is then run through for every
// section of the source, so fields, name strings, Set statements and properties agree. The
// generated code calls back into FindWsObjectByName to fetch its objects once a page has been
// navigated to. LoadUIForm ends any earlier form before it starts the new one.
pw::Ref<IWSObject> formSourceObjectOf(const pw::Ref<layerdeck::qoLayer>& layer)
{
    const pw::Variant tag = layer->TagVariant();
    return tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
}

// Generated source writes names as identifiers and inside string literals:
// only a letter (CJK letters included) followed by letters, digits or "_",
// at most 255 characters, can neither break out of either nor be refused
// by the compiler.
bool isFormSourceIdentifier(const QString& name)
{
    // The empty test must come first, because front() needs at least one character. "Title_1"
    // passes; "1Title" and "_Title" fail on their first character.
    if (name.isEmpty() || name.size() > 255 || !name.front().isLetter()) return false;
    // Digits are compared with 0 to 9 directly, so digits of other scripts are refused.
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return c.isLetter() || (c >= u'0' && c <= u'9') || c == u'_'; });
}

// A hosted control's ProgID becomes a type name in the source: identifiers
// joined by ".", nothing else.
bool isFormSourceProgId(const QString& progId)
{
    // An empty ProgID splits into one empty part and is refused, as is one with two dots in a row.
    // "Lib.Grid" passes, but "Lib.Grid.1" fails because its last part starts with a digit.
    const QStringList parts = progId.split(u'.');
    return std::all_of(parts.begin(), parts.end(), isFormSourceIdentifier);
}

// Gives null for a null object or one of another kind, so it also serves as the test for a hosted
// control.
pw::Ref<WsControl> hostedControlOf(const pw::Ref<IWSObject>& o)
{
    return o && o->GetType() == qoIWControl ? pw::refCast<WsControl>(o->Object()) : nullptr;
}

}  // namespace

// Searches depth first and returns the first match, so of two objects with the same name the
// earlier in tree order wins. The root's own object is not tested. Layers without an object are
// still searched below, which CollectNamedObjects does not do.
pw::Ref<IWSObject> UI::FindWsObjectByName(const pw::Ref<layerdeck::qoLayer>& oLyRoot, const QString& sName,
                                          int32_t lType)
{
    if (!oLyRoot) return {};
    for (const pw::Ref<layerdeck::qoLayer>& child : oLyRoot->Children()->snapshot()) {
        const pw::Ref<IWSObject> o = formSourceObjectOf(child);
        if (o && (lType == qoIWAll || o->GetType() == lType) && o->Name().compare(sName, Qt::CaseInsensitive) == 0)
            return o;
        if (pw::Ref<IWSObject> found = FindWsObjectByName(child, sName, lType)) return found;
    }
    return {};
}

// Appends in tree order and does not clear the list first. Objects whose name cannot be written as
// an identifier are left out without notice.
void UI::CollectNamedObjects(const pw::Ref<layerdeck::qoLayer>& oLayer, std::vector<pw::Ref<IWSObject>>& list,
                             bool bSkipUnnamedControls)
{
    if (!oLayer) return;
    for (const pw::Ref<layerdeck::qoLayer>& child : oLayer->Children()->snapshot()) {
        const pw::Ref<IWSObject> o = formSourceObjectOf(child);
        // A layer without an object ends the walk here, together with everything under it.
        if (!o) continue;
        switch (o->GetType()) {
            case qoIWSText:
            case qoIWSPicture:
            case qoIWSPGif:
            case qoIWSButton:
            case qoIWSPFlash:
                if (isFormSourceIdentifier(o->Name())) list.push_back(o);
                break;
            case qoIWControl: {
                const pw::Ref<WsControl> control = hostedControlOf(o);
                const QString name = o->Name();
                // The ProgID is checked before the name because it is written as a type; a control
                // that fails here is dropped even if its name is good.
                if (!control || !isFormSourceProgId(control->ProgID())) break;
                // An unnamed control is taken only when the caller allows it; a name that is
                // present must be a valid identifier in either case.
                if (name.isEmpty() ? !bSkipUnnamedControls : isFormSourceIdentifier(name)) list.push_back(o);
                break;
            }
            // Any other kind is treated as a container: it is not listed itself, but its children
            // are searched.
            default: CollectNamedObjects(child, list, bSkipUnnamedControls);
        }
    }
}

// Gives the declared type for the generated source. Two kinds share WsPlayer, so the type cannot
// tell them apart and ControlKindName is needed for the lookup.
QString UI::ControlTypeName(const pw::Ref<IWSObject>& o)
{
    switch (o ? o->GetType() : 0) {
        case qoIWSText: return QStringLiteral("Text");
        case qoIWSPicture: return QStringLiteral("Picture");
        case qoIWSPGif:
        case qoIWSPFlash: return QStringLiteral("WsPlayer");
        case qoIWSButton: return QStringLiteral("Button");
        case qoIWControl: {
            const pw::Ref<WsControl> control = hostedControlOf(o);
            return control ? control->ProgID() : QString();
        }
        default: return {};
    }
}

// Gives the constant that the generated lookup passes as its type argument. OutputControlsInfo
// does not reach the hosted-control case, since it writes qoIWControl for those itself.
QString UI::ControlKindName(const pw::Ref<IWSObject>& o)
{
    switch (o ? o->GetType() : 0) {
        case qoIWSText: return QStringLiteral("qoIWSText");
        case qoIWSPicture: return QStringLiteral("qoIWSPicture");
        case qoIWSPGif: return QStringLiteral("qoIWSPGif");
        case qoIWSButton: return QStringLiteral("qoIWSButton");
        case qoIWSPFlash: return QStringLiteral("qoIWSPFlash");
        case qoIWControl: {
            const pw::Ref<WsControl> control = hostedControlOf(o);
            return control ? control->ProgID() : QString();
        }
        default: return {};
    }
}

void UI::OutputControlsInfo()
{
    std::vector<pw::Ref<IWSObject>> objects;
    // Unnamed controls are skipped because every section below builds a declaration or statement
    // from the name.
    CollectNamedObjects(s_.layer, objects, true);

    QString text;
    const auto line = [&text](const QString& s) { text += s + QStringLiteral("\r\n"); };
    // Short names are filled up to 85 columns to line up the "As" clauses; longer ones are kept
    // whole, not cut.
    const auto padded = [](const QString& name) { return name.leftJustified(85, QLatin1Char(' ')); };
    const QString quote = QStringLiteral("\"");
    // The leading apostrophe makes the whole rule a comment in the generated source.
    const QString rule = QLatin1Char('\'') + QString(59, QLatin1Char('-'));

    line(QStringLiteral("Option Explicit"));
    line(QStringLiteral("Implements IUIForm"));
    line(QStringLiteral("Private WithEvents zUI              As Sheetwork.UI"));
    line(QStringLiteral("Private WithEvents zEvents          As Signalry.EventCollection"));
    line(QStringLiteral(" "));
    line(rule);
    line(QStringLiteral("  '声明Controls结构"));
    line(QStringLiteral("  Private Type qomControlsType"));
    for (const auto& o : objects)
        line(QStringLiteral("    ") + padded(o->Name()) + QStringLiteral("  As ") + ControlTypeName(o));
    line(QStringLiteral("  End Type"));
    line({});
    line({});
    line(rule);
    line(QStringLiteral("  '声明ControlNames结构"));
    line(QStringLiteral("  Private Type qomControlNamesType"));
    for (const auto& o : objects) line(QStringLiteral("    ") + padded(o->Name()) + QStringLiteral("  As String"));
    line(QStringLiteral("  End Type"));
    line(QStringLiteral("  Private ") + padded(QStringLiteral("This")) + QStringLiteral(" As qomControlsType"));
    line(QStringLiteral("  Private ") + padded(QStringLiteral("This2")) + QStringLiteral(" As qomControlNamesType"));
    line({});
    line(QStringLiteral("Private Property Get IUIForm_Name() As String"));
    line(QStringLiteral("  IUIForm_Name = \"\""));
    line(QStringLiteral("End Property"));
    line({});
    line(QStringLiteral("Private Sub IUIForm_Load(ByVal oUI As Sheetwork.UI)"));
    line(QStringLiteral("   Dim sFile           As String"));
    line(QStringLiteral("   "));
    line(QStringLiteral("   Set zUI = oUI"));
    line(QStringLiteral("   sFile = \"YourFile\""));
    line(QStringLiteral("   Call oUI.Navigate(sFile, qoView)"));
    line(rule);
    line(QStringLiteral("  '获得ControlNames"));
    for (const auto& o : objects)
        line(QStringLiteral("    This2.") + o->Name() + QStringLiteral("  = ") + quote + o->Name() + quote);
    line({});
    line(QStringLiteral("End Sub"));
    line({});
    line(QStringLiteral("Private Sub IUIForm_Unload()"));
    line(QStringLiteral("  Set zUI = Nothing"));
    line(QStringLiteral("  Set zEvents = Nothing"));
    line(QStringLiteral("End Sub"));
    line({});
    line(QStringLiteral("Private Sub zUI_NavigateComplete(ByVal oPage As Sheetwork.Page)"));
    line(rule);
    line(QStringLiteral("  '获得控件对象"));
    // The lookups are written into NavigateComplete and not into Load, because Load only starts
    // the navigation. A text named Title gives a call ending in "Title",qoIWSText).
    for (const auto& o : objects) {
        const QString found = QStringLiteral("    Set This.") + o->Name() +
                              QStringLiteral("  = zUI.FindWsObjectByName(zUI.WorkSpace.Layer,") + quote + o->Name() +
                              quote + QLatin1Char(',');
        // For a hosted control the field is typed by its ProgID, so the statement goes on through
        // Object to Host, the live control, instead of stopping at the page object.
        if (hostedControlOf(o))
            line(found + QStringLiteral("qoIWControl).Object.Host"));
        else
            line(found + ControlKindName(o) + QLatin1Char(')'));
    }
    line(QStringLiteral("    Set zEvents = zUI.EventCollection"));
    line(QStringLiteral("End Sub"));
    line({});
    // These properties read the fields set in NavigateComplete, so they return Nothing until that
    // event has run.
    for (const auto& o : objects) {
        line(QStringLiteral("'//") + o->Name());
        line(QStringLiteral("Public Property Get ") + o->Name() + QStringLiteral("() As ") + ControlTypeName(o));
        line(QStringLiteral("  Set ") + o->Name() + QStringLiteral(" = This.") + o->Name());
        line(QStringLiteral("End Property"));
        line(QStringLiteral(" "));
    }
    // The clipboard is the only output; the finished text is put there in one piece.
    pw::clipboard::SetText(text, pw::clipboard::kFormatText);
}

void UI::LoadUIForm(const pw::Ref<IUIForm>& oUIForm)
{
    // The earlier form is unloaded even when the new one is null, so passing null simply closes
    // the current form.
    UnloadUIForm();
    if (!oUIForm) return;
    s_.hookedUIForm = keelbase::HookedObject::GetOrCreateHookedObject(oUIForm);
    // The form is registered before Load runs, so a call the form makes back into the UI during
    // Load already finds it in place.
    s_.uiForm = pw::WeakRef<IUIForm>(oUIForm);
    oUIForm->Load(pw::Ref<UI>(this));
}

void UI::UnloadUIForm()
{
    // The strong reference taken here keeps the form alive through Unload after the fields are
    // cleared. A form that has already gone is just forgotten.
    const pw::Ref<IUIForm> form = s_.uiForm.lock();
    // Forgotten first, so that an Unload that reaches back here finds no form.
    s_.hookedUIForm = {};
    s_.uiForm = {};
    if (form) form->Unload();
}

}  // namespace sheetcraft
