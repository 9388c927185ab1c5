#pragma once
// The about box: three text lines and an OK button, shown modally.

#include "keelbase/core/Api.h"
#include "platform/Error.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace keelbase {

class KEELBASE_API frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Fills the texts and shows the box modally; returns once it is closed.
    void Load(const QString& name, const QString& copyright, const QString& version);

private:
    QLabel* lbName;
    QLabel* lbLegalCopyright;
    QLabel* lbVirsion;
    QPushButton* cmdOk;
};

// Error raised when no about box can be shown: the process has no widget
// application, or the caller is not on its thread.
inline constexpr int32_t kAboutBoxUnavailable = pw::kObjectErrorBase + 13660;

// Makes a new about box, shows it modally and returns when it is closed.
KEELBASE_API void showAboutBox(const QString& name, const QString& copyright, const QString& version);

}  // namespace keelbase
