// The host's commands: serve, and the administration of its users.

#include "HostCore.h"

#include "filecourier/StorePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace pwhost {

namespace {
// The port is spelled out in this text, while runCommand() builds its default from kDefaultPort;
// the two must be kept in step.
const char kUsage[] =
    "usage: pagewright-host [--data FOLDER] COMMAND\n"
    "  serve [--listen ADDRESS:PORT]  serve the store and the user manager (default 127.0.0.1:22222)\n"
    "  useradd NAME                   add a user (the password is asked twice)\n"
    "  passwd NAME                    change a user's password\n"
    "  userdel NAME                   remove a user\n"
    "  setstart NAME PATH             set a user's start page (a store path)\n"
    "  list                           list the users and their start pages\n";

// Gives back 1 so that callers can write "return fail(...)"; wrong usage ends with 2 instead.
int fail(const QString& message)
{
    std::fprintf(stderr, "pagewright-host: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// One line of standard input, without its line end; nullopt at its end.
std::optional<QString> readLine()
{
    std::string line;
    // A last line without a line end still counts, and an empty line gives an empty string, not
    // nullopt.
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

// The password: from the terminal without echo, twice; or one line from
// standard input when that is not a terminal. Never from the arguments.
std::optional<QString> readPassword(QString* reason)
{
    if (!::isatty(STDIN_FILENO)) {
        const std::optional<QString> line = readLine();
        if (!line || line->isEmpty()) *reason = QStringLiteral("no password on standard input");
        return line && !line->isEmpty() ? line : std::nullopt;
    }
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fprintf(stderr, "Password: ");
    const std::optional<QString> first = readLine();
    // Enter is not echoed either, so the line break is printed here.
    std::fprintf(stderr, "\nPassword again: ");
    const std::optional<QString> second = readLine();
    std::fprintf(stderr, "\n");
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The terminal is restored before these checks, so neither early return leaves it without
    // echo.
    if (!first || first->isEmpty()) {
        *reason = QStringLiteral("no password");
        return std::nullopt;
    }
    // Compares the optionals themselves, so an end of input at the second prompt counts as a
    // difference too.
    if (first != second) {
        *reason = QStringLiteral("the passwords differ");
        return std::nullopt;
    }
    return first;
}

// Draws a new salt on each call, so even an unchanged password gives another stored key, and
// userOfTicket() ends the user's older tickets after a passwd.
std::optional<scram::Verifiers> verifiersFor(const QString& password, QString* reason)
{
    const auto v = scram::makeVerifiers(password, scram::randomBytes(scram::kSaltBytes), kIterations);
    if (!v) *reason = QStringLiteral("the password holds characters that cannot be used");
    return v;
}

int serve(DataFolder folder, UserStore& users, const QString& listen)
{
    const qsizetype colon = listen.lastIndexOf(u':');
    QString address = colon > 0 ? listen.left(colon) : listen;
    if (address.startsWith(u'[') && address.endsWith(u']')) address = address.mid(1, address.size() - 2);
    // Starts as true only without a colon. Otherwise toInt() decides, and ":80", with its colon at
    // 0, keeps false and is refused.
    bool ok = colon < 0;
    const int32_t port = colon > 0 ? listen.mid(colon + 1).toInt(&ok) : kDefaultPort;
    if (!ok || port < 0 || port > 65535) return fail(QStringLiteral("bad --listen ") + listen);
    // Lives in this frame until exec() returns, so the services stay registered as long as the
    // event loop runs; users must outlive it.
    Host host(std::move(folder), users);
    QString reason;
    if (!host.start(address, port, &reason)) return fail(reason);
    std::fprintf(stderr, "pagewright-host: serving on %s:%d\n", address.toLocal8Bit().constData(), host.port());
    std::fflush(stderr);
    return QCoreApplication::exec();
}
}  // namespace

int runCommand(const QStringList& argsIn)
{
    QStringList args = argsIn;
    QString dataPath = defaultDataFolder();
    QString listen = QStringLiteral("127.0.0.1:") + QString::number(kDefaultPort);
    for (qsizetype i = 0; i < args.size();) {
        if ((args[i] == u"--data" || args[i] == u"--listen") && i + 1 < args.size()) {
            (args[i] == u"--data" ? dataPath : listen) = args[i + 1];
            // i stays where it is, since the next word has moved into its place. Options may so
            // stand before or after the command, the last of a repeated option wins, and one
            // without a value stays in args as a plain word.
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString command = args[0];
    DataFolder folder{dataPath, {}};
    QString reason;
    if (!folder.prepare(&reason)) return fail(reason);
    UserStore users;
    if (!users.open(folder.usersDb(), &reason)) return fail(reason);

    if (command == u"serve" && args.size() == 1) return serve(folder, users, listen);
    if (command == u"list" && args.size() == 1) {
        for (const auto& [name, start] : users.list())
            std::printf("%s\t%s\n", name.toUtf8().constData(), start.toUtf8().constData());
        return 0;
    }
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString name = args[1];
    // Checked ahead of the commands below, because the name becomes a key in the store and goes
    // into userRoot().
    if (!isValidUserName(name)) return fail(QStringLiteral("not a user name: ") + name);
    if (command == u"useradd" && args.size() == 2) {
        // Looked up before the prompt, so that no password is typed in vain; the primary key still
        // stops a name that was added meanwhile.
        if (users.find(name)) return fail(QStringLiteral("the user exists: ") + name);
        const std::optional<QString> password = readPassword(&reason);
        if (!password) return fail(reason);
        const auto v = verifiersFor(*password, &reason);
        if (!v) return fail(reason);
        if (!users.add(name, *v)) return fail(QStringLiteral("cannot add ") + name);
        QDir().mkpath(folder.userRoot(name));
        return 0;
    }
    if (command == u"passwd" && args.size() == 2) {
        if (!users.find(name)) return fail(QStringLiteral("no such user: ") + name);
        const std::optional<QString> password = readPassword(&reason);
        if (!password) return fail(reason);
        const auto v = verifiersFor(*password, &reason);
        // An empty reason here means that the verifiers were made but the store did not take them.
        if (!v || !users.setVerifiers(name, *v)) return fail(reason.isEmpty() ? QStringLiteral("cannot change") : reason);
        return 0;
    }
    // Removes the row alone. A ticket the user still holds ends at its next use, when
    // userOfTicket() finds no row.
    if (command == u"userdel" && args.size() == 2)
        return users.remove(name) ? 0 : fail(QStringLiteral("no such user: ") + name);
    if (command == u"setstart" && args.size() == 3) {
        const QString path = args[2];
        if (!filecourier::storePath::partsOf(path) || path.isEmpty())
            return fail(QStringLiteral("not a store path: ") + path);
        return users.setStartPage(name, path) ? 0 : fail(QStringLiteral("no such user: ") + name);
    }
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace pwhost
