#pragma once
// The login dialog: a user name and a password, checked by the server's
// user manager ("QoUserMgrLib.dll", class "UserMgr") through the login
// exchange. The password never leaves the program: the exchange proves
// knowledge of it, and the server's signature is checked before its answer
// is trusted. The password is never logged, shown, stored or remembered;
// the user name is trimmed, kept and remembered in the settings
// "Pagewright" / "Login" / "User".
//
// On success the dialog sets LoggedIn, the program's user and start page,
// and hides itself, which ends its modal display.

#include "pagewright/shell/LoginStep.h"

#include "platform/Object.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace keelbase {
class RemoteCallClient;
}

namespace pagewright::shell {

class frmLogin : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kPort = 22222;
    static constexpr double kTimeoutSeconds = 3.0;

    // For tests: the user manager's port (0 puts kPort back).
    static void setPortForTests(int32_t port);
    static int32_t port();

    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    bool LoggedIn() const { return loggedIn_; }
    QLineEdit* txtUser() const { return txtUser_; }
    QLineEdit* txtPwd() const { return txtPwd_; }
    QPushButton* cmdLogin() const { return cmdLogin_; }
    // The remote-call client of the dialog (for tests: the port to call).
    keelbase::RemoteCallClient& client() const { return *client_; }

    void cmdLogin_Click();

private:
    void Form_Load();
    void Form_Unload();
    void tell(const QString& text);
    // The login exchange; "" when the user was accepted and a ticket taken,
    // else the text to show. Raises the calls' errors.
    QString logIn(const QString& user, const QString& password);
    void readyForAnotherAttempt();

    QLineEdit* txtUser_ = nullptr;
    QLineEdit* txtPwd_ = nullptr;
    QPushButton* cmdLogin_ = nullptr;
    pw::Ref<keelbase::RemoteCallClient> client_;
    bool loggedIn_ = false, skinned_ = false, unloaded_ = false;
};

// The login step of start-up: starts the stand-in host when needed, then
// shows the dialog modally and answers whether a login succeeded.
class DialogLogin : public LoginStep {
public:
    LoginAnswer run(ProgramValues& values) override;
};

// Starting the stand-in host on this machine: when the server host is a
// loopback address and nothing accepts a connection on the port within
// 300 ms, "pagewright-host serve" of the program's folder is started
// (detached, its output in a log file of the host's data folder) and the
// port awaited up to 3 s. Tests replace the probe and the starter.
struct HostLauncher {
    // Whether something accepts a connection at host:port within ms.
    std::function<bool(const QString& host, int32_t port, int ms)> probe;
    // Starts program with arguments, detached, its output appended to log.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& log)> start;
};
HostLauncher& hostLauncher();
// Null members put the real ones back.
void setHostLauncher(HostLauncher launcher);
// Answers whether the host was started.
bool startLocalHostIfNeeded(const ProgramValues& values);

}  // namespace pagewright::shell
