// The login dialog against the built stand-in host on loopback, and against
// a scripted user manager that records what it receives and answers as a
// dishonest server would; and the start of the stand-in host.

#include "ShellFixture.h"
#include "../filecourier/StoreRig.h"

#include "pagewright/shell/frmLogin.h"

#include "HostProcess.h"

#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/storage/Scram.h"
#include "platform/desktop/Settings.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace shelltest {
namespace {

using pagewright::shell::frmLogin;

// A login dialog on the test's host; the "User" setting under the
// fixture's own configuration folder.
struct LoginShell : ShellFixture {
    // A new folder for each fixture, so no remembered user carries over from one test to the next.
    QTemporaryDir config;
    // Member initialisers run before the constructor's body, so this reads the value before it is
    // overwritten there.
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    LoginShell()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        pagewright::shell::values().serverHost = QStringLiteral("127.0.0.1");
    }
    ~LoginShell()
    {
        // The port is set through a static function and would outlast this test, sending the next
        // dialog to a host that is gone.
        frmLogin::setPortForTests(0);
        // A null array means the variable was not set, an empty one that it was set to nothing.
        // Telling them apart restores either state exactly.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    static QString rememberedUser()
    {
        return pw::desktop::GetSetting(QStringLiteral("Pagewright"), QStringLiteral("Login"), QStringLiteral("User"));
    }
    // Types the user and password into a new dialog and presses "登录".
    bool attempt(frmLogin& dialog, const QString& user, const QString& password)
    {
        // Goes through the real fields and button. A disabled button ignores click(), which is why
        // the tests check that it is enabled after a failure. The result is read as soon as
        // click() returns, so the whole login has to run inside it.
        dialog.txtUser()->setText(user);
        dialog.txtPwd()->setText(password);
        dialog.cmdLogin()->click();
        return dialog.LoggedIn();
    }
    QStringList shownTexts() const
    {
        QStringList out;
        for (const MessageShown& m : shown->messages) out << m.text;
        return out;
    }
};

TEST(Login, AgainstTheStandInHost)
{
    HostProcess host;
    // The blanks around the password are part of it; the attempts below depend on that.
    host.useradd("alice", " pw ");
    host.serve();
    ASSERT_NE(host.port, 0) << host.log.toStdString();
    LoginShell f;
    // The port is known only once the host is serving, so this cannot move above serve().
    frmLogin::setPortForTests(host.port);
    // A marker: a refused login must leave it alone, a successful one replaces it.
    pagewright::shell::values().startPageName = "before";

    frmLogin dialog;
    EXPECT_EQ(dialog.windowTitle(), "登录");
    EXPECT_EQ(dialog.txtPwd()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.txtPwd()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(dialog.cmdLogin()->text(), "登录");

    // Blanks only: refused here, without a call.
    EXPECT_FALSE(f.attempt(dialog, "   ", "x"));
    // A password of blanks counts as empty, although blanks around other characters are kept as
    // typed.
    EXPECT_FALSE(f.attempt(dialog, "alice", "   "));
    EXPECT_EQ(f.shownTexts(), (QStringList{"用户名不能为空！", "密码不能为空！"}));
    // The check for "LogInEnd" in the same log further down shows that the host does log its calls
    // by name, so their absence here means that none was made.
    EXPECT_FALSE(host.readLog().contains("LogInBegin"));

    // The password is the one typed: trimmed, it is another password.
    f.shown->messages.clear();
    // The user name is trimmed before it is sent and the password is not: " alice " is found as
    // "alice", but "pw" does not match " pw ".
    EXPECT_FALSE(f.attempt(dialog, " alice ", "pw"));
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "用户名或密码错误！");  // the host's refusal, exactly
    EXPECT_TRUE(dialog.cmdLogin()->isEnabled());
    // A refused user is not remembered; the name is stored only after a login succeeds.
    EXPECT_EQ(LoginShell::rememberedUser(), "");
    EXPECT_EQ(pagewright::shell::values().startPageName, "before");

    // A second attempt succeeds.
    EXPECT_TRUE(f.attempt(dialog, " alice ", " pw "));
    EXPECT_EQ(pagewright::shell::values().userName, "alice");
    // The marker "before" is gone, so the successful login did set the start page.
    EXPECT_EQ(pagewright::shell::values().startPageName, "");
    EXPECT_EQ(LoginShell::rememberedUser(), "alice");
    // The ticket is kept by host and port, the pair the dialog connected to.
    EXPECT_TRUE(keelbase::RemoteCallClient::HasTicket("127.0.0.1", host.port));
    // The next dialog shows the remembered, trimmed name.
    frmLogin next;
    EXPECT_EQ(next.txtUser()->text(), "alice");

    // Read after the last attempt, so the checks cover the refused login as well as the successful
    // one.
    const QString log = host.readLog();
    EXPECT_TRUE(log.contains("LogInEnd")) << log.toStdString();
    EXPECT_FALSE(log.contains(" pw ")) << log.toStdString();
    EXPECT_FALSE(log.contains("QoTicket"));
}

// A user manager of the test: it records every argument and answers from
// a script, as a server that does not know the password might.
class ScriptedUserManager : public virtual pw::Object {
public:
    // Calls arrive on the peer's server thread while the test reads received on its own. The
    // script runs under this lock too, so it must not take it again.
    std::mutex mutex;
    QStringList received;
    // Has to be set before the first call arrives: calling an empty std::function throws.
    std::function<pw::Variant(const QString& member, const QString& argument)> answer;

    const pw::MemberTable* memberTable() const override
    {
        // Built on first use and shared by all instances; a method therefore gets its object
        // through self and captures just its own name, by value, because it outlives the loop.
        static const pw::MemberTable& table = [] {
            pw::MemberTable t;
            for (const char* name : {"LogInBegin", "LogInEnd", "GetStartPage"}) {
                const QString member = QString::fromLatin1(name);
                t.method(member, [member](pw::Object& self, pw::Args& args) {
                    // Object is a virtual base, and static_cast cannot go down from one.
                    auto& me = dynamic_cast<ScriptedUserManager&>(self);
                    // The last argument is the one recorded and handed to the script; a call
                    // without arguments is recorded with an empty string.
                    const QString argument = args.empty() ? QString() : args.back().toString();
                    std::lock_guard lock(me.mutex);
                    me.received << member + u' ' + argument;
                    return me.answer(member, argument);
                });
            }
            // The lambda's deduced return type drops references, so returning the table directly
            // would copy it. The wrapper converts back to the reference that the static binds to.
            return std::cref(pw::permanentTable(std::move(t)));
        }();
        return &table;
    }
};

struct ScriptedPeer {
    pw::Ref<ScriptedUserManager> manager = pw::makeRef<ScriptedUserManager>();
    // Written by the server thread and read by the test's thread.
    std::atomic<int32_t> port{0};
    // Declared last and so destroyed first, while the manager and the port that its setup uses
    // still exist.
    storetest::ServerThread thread;
    ScriptedPeer()
    {
        thread.setup = [this] {
            auto server = pw::refCast<keelbase::HTTPServer>(
                keelbase::NetHost::current().AddHTTPServer(QStringLiteral("Users"), 0, QString(), QString()));
            // Lists the same three names as the manager's member table; a method added there needs
            // an entry here as well.
            keelbase::modFuncsForHttp::ProviderAllowList allow;
            for (const char* name : {"LogInBegin", "LogInEnd", "GetStartPage"}) allow.push_back({QString::fromLatin1(name)});
            keelbase::modFuncsForHttp::AddWebService(manager, pw::Variant(QStringLiteral("QoUserMgrLib.UserMgr")), allow);
            // With port 0 the system picks a free one, so the real number can be read from the
            // listener only after Start().
            server->LetPort(0);
            server->Start();
            port = server->fListener()->LocalPort();
        };
        thread.teardown = [] {
            keelbase::modFuncsForHttp::RemoveWebService(QStringLiteral("QoUserMgrLib.UserMgr"));
            // Index 0 is removed until the list is empty, so no index has to stay valid while it
            // shrinks.
            keelbase::NetHost& host = keelbase::NetHost::current();
            while (!host.servers().empty()) host.RemoveServer(pw::Variant(int32_t(0)));
        };
        // The test reads port right after construction, so setup must have stored it by the time
        // this returns.
        thread.startAndWait();
    }
};

pw::Variant pair(const QString& a, const QString& b)
{
    // In the answers to LogInBegin the first string is filled when the step failed and the second
    // carries the server's message.
    return pw::Variant(pw::Array::fromList({pw::Variant(a), pw::Variant(b)}, pw::vt::String));
}

TEST(Login, ADishonestPeerIsRefusedAndNeverSeesThePassword)
{
    const QString password = QStringLiteral("sécret-pw");
    const QByteArray salt = keelbase::scram::randomBytes(16);
    // Salt and iteration count must be the same as those given to ServerExchange below; with
    // others the client's proof would not match these verifiers.
    const auto verifiers = keelbase::scram::makeVerifiers(password, salt, 4096);
    ASSERT_TRUE(verifiers);
    const struct {
        const char* name;
        // the answer to LogInEnd, given the honest server-final message
        std::function<pw::Variant(const QString& honestFinal)> end;
    } rows[] = {
        {"a wrong signature", [](const QString&) { return pair("", "v=" + QByteArray(32, 'x').toBase64()); }},
        {"no ticket", [](const QString& honest) { return pair("", honest); }},
        {"Empty", [](const QString&) { return pw::Variant(); }},
        {"Null", [](const QString&) { return pw::Variant::null(); }},
    };
    // One server for all rows, with just its script changed, so received gathers the calls of
    // every row for the checks at the end.
    ScriptedPeer peer;
    LoginShell f;
    frmLogin::setPortForTests(peer.port);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Carries the exchange from LogInBegin to LogInEnd. The script holds it by reference, and
        // the next row installs a new script before it logs in.
        std::unique_ptr<keelbase::scram::ServerExchange> server;
        peer.manager->answer = [&](const QString& member, const QString& argument) -> pw::Variant {
            if (member == u"LogInBegin") {
                const auto first = keelbase::scram::parseClientFirst(argument);
                if (!first) return pair("bad", "");
                server = std::make_unique<keelbase::scram::ServerExchange>(*first, salt, 4096);
                return pair("", server->serverFirst());
            }
            if (member == u"LogInEnd") {
                // The proof is checked as an honest server would, so the "no ticket" row can send
                // a genuine final message and lack nothing but the ticket.
                const auto honest = server->finish(argument, verifiers->storedKey, verifiers->serverKey);
                return r.end(honest.value_or(QString()));
            }
            return pw::Variant(QString());
        };
        f.shown->messages.clear();
        frmLogin dialog;
        EXPECT_FALSE(f.attempt(dialog, "alice", password));
        // The same single message for each row, whether the signature is wrong, the ticket is
        // missing or there is no array at all.
        EXPECT_EQ(f.shownTexts(), QStringList{"登录失败：服务器没有确认该用户。"});
        EXPECT_TRUE(dialog.cmdLogin()->isEnabled());
        EXPECT_EQ(LoginShell::rememberedUser(), "");
    }
    // The server thread is still running at this point.
    std::lock_guard lock(peer.manager->mutex);
    // Without this, an empty list would pass the three checks for absence below.
    ASSERT_FALSE(peer.manager->received.isEmpty());
    const QString all = peer.manager->received.join(u'\n');
    EXPECT_FALSE(all.contains(password));
    EXPECT_FALSE(all.toUtf8().contains(password.toUtf8()));
    // The start page is asked for only after the server has been confirmed, which happens in none
    // of the rows.
    EXPECT_FALSE(all.contains("GetStartPage"));
}

TEST(Login, AHostThatHasGoneLeavesTheButtonForAnotherAttempt)
{
    HostProcess host;
    host.useradd("bob", "bob-pw");
    host.serve();
    ASSERT_NE(host.port, 0);
    LoginShell f;
    frmLogin::setPortForTests(host.port);
    frmLogin dialog;
    host.process.kill();
    // Waits until the process has ended, so the attempt cannot still reach it.
    host.process.waitForFinished(5000);
    EXPECT_FALSE(f.attempt(dialog, "bob", "bob-pw"));
    ASSERT_EQ(f.shown->messages.size(), 1u);
    // The wording depends on how the connection fails, so only the presence of a text is checked.
    EXPECT_FALSE(f.shown->messages[0].text.isEmpty());
    EXPECT_TRUE(dialog.cmdLogin()->isEnabled());
    EXPECT_EQ(LoginShell::rememberedUser(), "");
}

TEST(Login, TheHostIsStartedOnlyWhenNothingListens)
{
    LoginShell f;
    QStringList started;
    bool listening = false;
    // The first function answers whether something listens, the second takes the place of starting
    // the program. Both capture locals of this test by reference, so they must be taken out again
    // before it ends.
    pagewright::shell::setHostLauncher(
        {[&](const QString&, int32_t, int) { return listening; },
         [&](const QString& program, const QStringList& arguments, const QString& log) {
             started << program + u' ' + arguments.join(u' ');
             EXPECT_TRUE(log.endsWith("/pagewright-host/host.log")) << log.toStdString();
             // Acts as the started host would: the next probe finds it listening.
             listening = true;
             return true;
         }});
    auto& v = pagewright::shell::values();
    // The program's name is joined straight to this folder, so the slash at the end is needed.
    v.installFolder = "/opt/pw/bin/";
    v.serverHost = "127.0.0.1";
    EXPECT_TRUE(pagewright::shell::startLocalHostIfNeeded(v));
    EXPECT_EQ(started, QStringList{"/opt/pw/bin/pagewright-host serve"});
    EXPECT_FALSE(pagewright::shell::startLocalHostIfNeeded(v));  // something listens now
    // Nothing listens again, so the host's name is the one thing left that can prevent a start.
    listening = false;
    v.serverHost = "pages.example.org";
    EXPECT_FALSE(pagewright::shell::startLocalHostIfNeeded(v));  // never for another machine
    EXPECT_EQ(started.size(), 1);
    pagewright::shell::setHostLauncher({});
}

}  // namespace
}  // namespace shelltest
