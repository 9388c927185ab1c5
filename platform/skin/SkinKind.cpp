/*
 * Sorts widgets into the kinds the skin tells apart, going by Qt class, window role and, for a
 * pop-up, the parent's class. Class tests come before the window test, so a push button shown as
 * its own window still counts as a push button.
 */
#include "platform/skin/SkinKind.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace pw::skin {

// The widget must not be null: the casts would let null through, but the window test dereferences
// it.
SkinKind KindOf(const QWidget* widget)
{
    if (qobject_cast<const QPushButton*>(widget)) return SkinKind::PushButton;
    if (qobject_cast<const QComboBox*>(widget)) return SkinKind::ComboBox;
    if (qobject_cast<const QCheckBox*>(widget)) return SkinKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(widget)) return SkinKind::OptionButton;
    if (qobject_cast<const QProgressBar*>(widget)) return SkinKind::ProgressBar;
    if (qobject_cast<const QHeaderView*>(widget)) return SkinKind::Header;
    if (widget->isWindow()) {
        // The pop-up that holds a combo box's list.
        if (widget->windowType() == Qt::Popup && qobject_cast<const QComboBox*>(widget->parentWidget()))
            return SkinKind::FramedList;
        return SkinKind::Form;
    }
    return SkinKind::Plain;
}

bool IsChooser(const QWidget* widget)
{
    // Null matches none of these casts and so answers false.
    return qobject_cast<const QMessageBox*>(widget) || qobject_cast<const QInputDialog*>(widget) ||
           qobject_cast<const QFileDialog*>(widget) || qobject_cast<const QColorDialog*>(widget) ||
           qobject_cast<const QFontDialog*>(widget);
}

}  // namespace pw::skin
