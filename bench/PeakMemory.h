#pragma once
// The growth of the resident set at its peak while a case runs, measured in
// a forked child (which resets its peak first), so that what the parent
// has already touched or freed does not count.

#include <QByteArray>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(line.indexOf(':') + 1).trimmed().split(' ')[0].toLong();
    return -1;
}

// In MiB; -1 when the run failed.
inline double peakMiB(void (*run)())
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        clear.close();
        const long start = statusKiB("VmRSS");
        long growth = -1;
        try {
            run();
            growth = statusKiB("VmHWM") - start;
        } catch (...) {
        }
        (void)!write(fds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    if (child < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return growth < 0 ? -1 : double(growth) / 1024;
}

}  // namespace bench
