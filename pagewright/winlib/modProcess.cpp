#include "pagewright/winlib/modProcess.h"

#include <unistd.h>
#include <cstdio>
#include <iostream>
#include "platform/desktop/ProcessTable.h"

namespace pagewright::modProcess {

int64_t FindProcessByExeName(const QString& exeName) { return pw::desktop::processes::findByExeName(exeName); }

void TerminateProcessById(int64_t id) { pw::desktop::processes::terminateOwnUsers(id); }

void KillOwnProcess()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace pagewright::modProcess
