#pragma once
// The kinds of skinned widget, told by Qt class:
//
//   kind           widgets
//   Form           QDialog, QMainWindow, any other top-level widget; the
//                  dialog service's choosers (message and input boxes, the
//                  file, colour and font dialogs) are forms that are Choosers
//   PushButton     QPushButton
//   ComboBox       QComboBox
//   CheckBox       QCheckBox
//   OptionButton   QRadioButton
//   ProgressBar    QProgressBar
//   Header         QHeaderView
//   FramedList     a combo box's pop-up list
//   Plain          everything else: only its sunken frame is flattened
//
// A widget's Qt class never changes, so its kind is taken once.

#include "platform/skin/Api.h"

class QWidget;

namespace pw::skin {

enum class SkinKind { Form, PushButton, ComboBox, CheckBox, OptionButton, ProgressBar, Header, FramedList, Plain };

PW_SKIN_API SkinKind KindOf(const QWidget* widget);
// One of the dialog service's choosers.
PW_SKIN_API bool IsChooser(const QWidget* widget);

}  // namespace pw::skin
