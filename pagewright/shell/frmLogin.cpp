// The login dialog, its login step and the start of the stand-in host.

#include "pagewright/shell/frmLogin.h"

#include "pagewright/shell/ProgramValues.h"
#include "pagewright/winlib/mSkinner.h"

#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/storage/Scram.h"
#include "platform/Error.h"
#include "platform/desktop/Settings.h"
#include "platform/window/Dialogs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

const QString kSettingsApp = QStringLiteral("Pagewright");
const QString kUserManagerLibrary = QStringLiteral("QoUserMgrLib.dll");
const QString kUserManagerClass = QStringLiteral("UserMgr");
const QString kNotConfirmed = QStringLiteral("登录失败：服务器没有确认该用户。");

// The two texts of a step of the exchange: the user manager's message and
// the exchange's own message; nullopt for any other answer.
std::optional<std::pair<QString, QString>> exchangePair(const pw::Variant& reply)
{
    if (!reply.isArray()) return std::nullopt;
    const auto items = reply.array().items();
    if (items.size() != 2 || !items[0].isString() || !items[1].isString()) return std::nullopt;
    return std::pair{items[0].toString(), items[1].toString()};
}

bool isLoopbackHost(const QString& host)
{
    if (host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString probeHost(const QString& host) { return host.isEmpty() ? QStringLiteral("127.0.0.1") : host; }

bool realProbe(const QString& host, int32_t port, int ms)
{
    QTcpSocket socket;
    socket.connectToHost(probeHost(host), quint16(port));
    return socket.waitForConnected(ms);
}

bool realStart(const QString& program, const QStringList& arguments, const QString& log)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(log, QIODevice::Append);
    process.setStandardErrorFile(log, QIODevice::Append);
    return process.startDetached();
}

// The stand-in host's own data folder (its default).
QString hostDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/pagewright-host");
}

}  // namespace

// ---- The host ----

HostLauncher& hostLauncher()
{
    static HostLauncher launcher{realProbe, realStart};
    return launcher;
}

void setHostLauncher(HostLauncher launcher)
{
    hostLauncher() = HostLauncher{launcher.probe ? launcher.probe : realProbe,
                                  launcher.start ? launcher.start : realStart};
}

bool startLocalHostIfNeeded(const ProgramValues& v)
{
    if (!isLoopbackHost(v.serverHost)) return false;
    HostLauncher& launcher = hostLauncher();
    if (launcher.probe(v.serverHost, frmLogin::port(), 300)) return false;
    const QString folder = hostDataFolder();
    QDir().mkpath(folder);
    QString program = v.installFolder;
    if (!program.isEmpty() && !program.endsWith(u'/')) program += u'/';
    program += QStringLiteral("pagewright-host");
    if (!QDir::isAbsolutePath(program)) return false;
    if (!launcher.start(program, {QStringLiteral("serve")}, folder + QStringLiteral("/host.log"))) return false;
    for (QDeadlineTimer deadline(3000); !deadline.hasExpired();) {
        if (launcher.probe(v.serverHost, frmLogin::port(), 100)) return true;
        QThread::msleep(50);
    }
    return true;
}

// ---- The dialog ----

namespace {
int32_t portForTests = 0;
}

void frmLogin::setPortForTests(int32_t port) { portForTests = port; }

int32_t frmLogin::port() { return portForTests > 0 ? portForTests : kPort; }

frmLogin::frmLogin(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("登录"));
    auto* grid = new QGridLayout(this);
    txtUser_ = new QLineEdit(this);
    txtUser_->setObjectName(QStringLiteral("txtUser"));
    txtPwd_ = new QLineEdit(this);
    txtPwd_->setObjectName(QStringLiteral("txtPwd"));
    // Masked, and its text never leaves the box: no copy, no drag, no menu.
    txtPwd_->setEchoMode(QLineEdit::Password);
    txtPwd_->setDragEnabled(false);
    txtPwd_->setContextMenuPolicy(Qt::NoContextMenu);
    txtPwd_->setAttribute(Qt::WA_InputMethodEnabled, false);
    cmdLogin_ = new QPushButton(QStringLiteral("登录"), this);
    cmdLogin_->setObjectName(QStringLiteral("cmdLogin"));
    cmdLogin_->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("用户名"), this), 0, 0);
    grid->addWidget(txtUser_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码"), this), 1, 0);
    grid->addWidget(txtPwd_, 1, 1);
    grid->addWidget(cmdLogin_, 2, 1, Qt::AlignRight);
    connect(cmdLogin_, &QPushButton::clicked, this, [this] { cmdLogin_Click(); });
    Form_Load();
}

frmLogin::~frmLogin()
{
    if (!unloaded_) Form_Unload();
}

void frmLogin::Form_Load()
{
    skinned_ = pagewright::mSkinner::AttachSkin(this) != 0;
    client_ = pw::makeRef<keelbase::RemoteCallClient>();
    client_->Setup(values().serverHost, port(), true);
    txtUser_->setText(pw::desktop::GetSetting(kSettingsApp, QStringLiteral("Login"), QStringLiteral("User")));
}

void frmLogin::Form_Unload()
{
    unloaded_ = true;
    if (skinned_) pagewright::mSkinner::DetachSkin(this);
    skinned_ = false;
    client_ = nullptr;
}

void frmLogin::tell(const QString& text)
{
    dialogs::service().messageBox(text, QString(), dialogs::Buttons::Ok, dialogs::Icon::None, -1);
}

void frmLogin::readyForAnotherAttempt()
{
    txtUser_->setFocus();
    cmdLogin_->setEnabled(true);
}

QString frmLogin::logIn(const QString& user, const QString& password)
{
    // No ticket of an earlier login may stand for this one.
    keelbase::RemoteCallClient::ClearTicket(client_->host(), client_->port());
    keelbase::scram::ClientExchange exchange(user, password);
    const QString first = exchange.clientFirst();
    if (first.isEmpty()) return kNotConfirmed;
    const auto begin = exchangePair(client_->Call(kUserManagerLibrary, kUserManagerClass, QStringLiteral("LogInBegin"),
                                                  kTimeoutSeconds, {pw::Variant(first)}));
    if (!begin) return kNotConfirmed;
    if (!begin->first.isEmpty()) return begin->first;
    const std::optional<QString> final = exchange.clientFinal(begin->second);
    if (!final) return kNotConfirmed;
    const auto end = exchangePair(client_->Call(kUserManagerLibrary, kUserManagerClass, QStringLiteral("LogInEnd"),
                                                kTimeoutSeconds, {pw::Variant(*final)}));
    if (!end) return kNotConfirmed;
    if (!end->first.isEmpty()) return end->first;
    if (!exchange.verifyServerFinal(end->second) || client_->offeredTicket().isEmpty() ||
        !client_->acceptOfferedTicket())
        return kNotConfirmed;
    return {};
}

void frmLogin::cmdLogin_Click()
{
    const QString user = txtUser_->text().trimmed();
    if (user.isEmpty()) {
        tell(QStringLiteral("用户名不能为空！"));
        txtUser_->setFocus();
        return;
    }
    // Only the emptiness test trims: the password itself is taken as typed.
    if (txtPwd_->text().trimmed().isEmpty()) {
        tell(QStringLiteral("密码不能为空！"));
        txtPwd_->setFocus();
        return;
    }
    cmdLogin_->setEnabled(false);
    QString refusal;
    try {
        if (!client_->Connected()) client_->Reconnect(kTimeoutSeconds);
        refusal = logIn(user, txtPwd_->text());
    } catch (const pw::Error& e) {
        tell(e.description());
        readyForAnotherAttempt();
        return;
    }
    if (!refusal.isEmpty()) {
        tell(refusal);
        readyForAnotherAttempt();
        return;
    }
    QString startPage;
    try {
        startPage = client_->Call(kUserManagerLibrary, kUserManagerClass, QStringLiteral("GetStartPage"),
                                  kTimeoutSeconds, {pw::Variant(user)})
                        .toString();
    } catch (const pw::Error& e) {
        tell(e.description());
        return;  // the button stays disabled: closing is the only way out
    }
    values().userName = user;
    values().startPageName = startPage;
    pw::desktop::SaveSetting(kSettingsApp, QStringLiteral("Login"), QStringLiteral("User"), user);
    txtPwd_->clear();
    loggedIn_ = true;
    accept();
}

LoginAnswer DialogLogin::run(ProgramValues& v)
{
    startLocalHostIfNeeded(v);
    frmLogin dialog;
    dialog.exec();
    return dialog.LoggedIn() ? LoginAnswer::LoggedIn : LoginAnswer::Refused;
}

}  // namespace pagewright::shell
