#pragma once
// Runs a body in a forked child that is not root, so that file permissions
// apply even when the tests run as root.

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace designertest {

// Runs body in a child process, as "nobody" when the test runs as root;
// answers its exit code (-1 when it did not exit). The body answers the
// exit code itself; 98 means the child could not drop root, 97 that the
// body threw.
inline int asUnprivilegedChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 99;
        try {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(98);
            rc = body();
        } catch (...) {
            rc = 97;
        }
        ::_exit(rc);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace designertest
