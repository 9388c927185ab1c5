#pragma once
// The control registry: our own control classes by ProgID ("VB.TextBox"),
// compared without regard to letter case. Nothing outside the registry is
// ever made from a name a page or a caller gives: an unknown ProgID makes
// Nothing and raises nothing. The layer's own kinds are registered before
// the first look-up; the program's players and components register theirs
// with the works that build them (ControlRegistration, or add).
//
// The registry is process-wide; entries are added as libraries load and
// read after. Controls are made on the user-interface thread.

#include "platform/controls/Control.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
struct QMetaObject;

namespace pw::controls {

struct ControlEntry {
    QString progId;       // "VB.TextBox"
    QString description;  // shown by the insertion dialog, in the program's language
    QString library;      // "VB"
    QString className;    // "TextBox"
    bool insertable = false;  // listed by the insertion dialog
    std::function<QIcon()> icon;  // the dialog's icon of an insertable entry
    // A component's class (its Qt class metadata); null for other controls.
    const QMetaObject* componentClass = nullptr;
    // Makes the control, its widget a child of parent (none: a widget of
    // its own), named name. A component's entry answers its extender.
    std::function<Ref<IControl>(QWidget* parent, const QString& name)> make;
};

class PW_CONTROLS_API ControlRegistry {
public:
    // Adds an entry; false (the first entry kept) when its ProgID is known
    // already, or the entry has no ProgID or maker.
    static bool add(ControlEntry entry);
    // The entry of a ProgID in any letter case, or null.
    static const ControlEntry* find(const QString& progId);
    // The control of that ProgID made under parent and named name, or
    // Nothing for an unknown ProgID. A maker's own error passes to the caller.
    // A host that places and fills a control before showing it asks for it
    // hidden (shown false): its widget is then shown once, when the host
    // shows it, not at birth and again after being hidden.
    static Ref<IControl> create(const QString& progId, QWidget* parent, const QString& name, bool shown = true);
    // Every entry, in the order they were added.
    static std::vector<ControlEntry> entries();
};

// The entry marked insertable: the insertion dialog lists it by its
// description, with its icon. Each kind that makes sense on a page says so
// in its one registration:
//   ControlRegistry::add(insertable(windowedEntry<TextBox>("TextBox", "文本框"), tileIcon(u"ab", 0x2E7D32)));
PW_CONTROLS_API ControlEntry insertable(ControlEntry entry, std::function<QIcon()> icon);
// An icon drawn when first asked for (the application is up by then): a
// short glyph in white on a rounded tile of that colour (0xRRGGBB).
PW_CONTROLS_API std::function<QIcon()> tileIcon(const QString& glyph, uint32_t rgb);

// Registers an entry as its library loads:
//   static const pw::controls::ControlRegistration reg({...});
struct PW_CONTROLS_API ControlRegistration {
    explicit ControlRegistration(ControlEntry entry);
};

}  // namespace pw::controls
