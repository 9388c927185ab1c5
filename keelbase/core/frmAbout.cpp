/*
 * Shows the about box for a caller that supplies the three texts. showAboutBox first checks that a
 * widget application exists and that the call is on its thread, then builds a frmAbout and hands
 * it the texts through Load. The constructor places the controls at fixed positions; Load fills
 * them and blocks in exec() until the box is closed.
 */
#include "keelbase/core/frmAbout.h"

#include "platform/Error.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace keelbase {

namespace {
// Layout in twips at 96 dpi.
constexpr int kTwipsPerPixel = 15;
// Integer division, so a remainder would be dropped: 4245 twips give 283 pixels.
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

QLabel* makeLabel(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    // The parent owns the label and deletes it, so the pointers kept by the dialog need no
    // clean-up.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(px(x), px(y), px(w), px(h));
    return label;
}

// The label grows or shrinks to its text, keeping its top-left corner.
void setAutoSizedText(QLabel* label, const QString& text)
{
    label->setText(text);
    // The size hint follows the text, so this must come after setText.
    label->resize(label->sizeHint());
}
}  // namespace

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    setFixedSize(px(4680), px(1635));

    lbName = makeLabel(this, "lbName", 120, 120, 4245, 195);
    lbLegalCopyright = makeLabel(this, "lbLegalCopyright", 120, 480, 4320, 555);
    lbVirsion = makeLabel(this, "lbVirsion", 120, 1080, 585, 195);

    cmdOk = new QPushButton(QStringLiteral("确定"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(px(3720), px(1080), px(870), px(360));
    // accept() ends the exec() that Load is waiting in.
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::Load(const QString& name, const QString& copyright, const QString& version)
{
    setWindowTitle(name);
    setAutoSizedText(lbName, name);
    // Callers join lines with CR LF; a label breaks lines at LF alone.
    setAutoSizedText(lbLegalCopyright, QString(copyright).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    setAutoSizedText(lbVirsion, version);
    exec();
}

void showAboutBox(const QString& name, const QString& copyright, const QString& version)
{
    // Widgets exist only in a widget application, on its thread; anything
    // else would abort the process.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        pw::raise(kAboutBoxUnavailable, QStringLiteral("Keelbase.frmAbout"),
                  QStringLiteral("The about box needs a widget application"));
    if (QThread::currentThread() != app->thread())
        pw::raise(kAboutBoxUnavailable, QStringLiteral("Keelbase.frmAbout"),
                  QStringLiteral("The about box can only be shown on the application's thread"));

    // With no active window the parent is null and the box stands alone. It lives on the stack, so
    // it and its controls are gone on return.
    frmAbout box(QApplication::activeWindow());
    box.Load(name, copyright, version);
}

}  // namespace keelbase
