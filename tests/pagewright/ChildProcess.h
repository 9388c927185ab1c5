#pragma once
// Starts a program as a child with its standard streams in files, for the
// tests that need an exit status or a signal.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace winlibtest {

class ChildProcess {
public:
    // extraEnvironment: "NAME=value" entries added to the test's own, in
    // place of the test's own of that name.
    // withInput: the child's standard input is a pipe the test closes.
    ChildProcess(const QString& program, const QStringList& arguments, const QStringList& extraEnvironment = {},
                 bool withInput = false)
    {
        std::vector<QByteArray> argBytes{QFile::encodeName(program)};
        for (const QString& a : arguments) argBytes.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : argBytes) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<QByteArray> envBytes;
        // The first of two entries of one name is the one a program reads.
        const auto overridden = [&extraEnvironment](const char* entry) {
            const QString name = QString::fromLocal8Bit(entry).section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            for (const QString& e : extraEnvironment)
                if (e.startsWith(name)) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) envBytes.emplace_back(*e);
        for (const QString& e : extraEnvironment) envBytes.push_back(e.toUtf8());
        std::vector<char*> envp;
        for (QByteArray& e : envBytes) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray out = QFile::encodeName(folder_.filePath("out"));
        const QByteArray err = QFile::encodeName(folder_.filePath("err"));
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int input[2] = {-1, -1};
        if (withInput && ::pipe(input) == 0) {
            posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose(&actions, input[1]);
        }
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        if (input[0] >= 0) ::close(input[0]);
        input_ = input[1];
    }
    ~ChildProcess()
    {
        closeInput();
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void closeInput()
    {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Waits for the end; answers the wait status.
    int wait()
    {
        if (!reaped_ && pid_ > 0) {
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
        }
        return status_;
    }
    // True while the child has not ended.
    bool running()
    {
        if (reaped_ || pid_ <= 0) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return !reaped_;
    }
    QByteArray standardOutput() const { return readAll("out"); }
    QByteArray standardError() const { return readAll("err"); }

private:
    QByteArray readAll(const char* name) const
    {
        QFile f(folder_.filePath(QLatin1StringView(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir folder_;
    pid_t pid_ = 0;
    int input_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

}  // namespace winlibtest
