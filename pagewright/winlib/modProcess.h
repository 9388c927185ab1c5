#pragma once
// Finding and ending processes, and the program's own end.

#include <QString>
#include <cstdint>

namespace pagewright::modProcess {

// The id of the first process (ascending ids) whose executable's base name
// equals exeName without regard to case; 0 when none.
int64_t FindProcessByExeName(const QString& exeName);
// Ends the process when it belongs to the calling user; nothing otherwise.
void TerminateProcessById(int64_t id);
// Ends the calling process at once, by its own id: never another instance
// of the program. The standard streams are flushed; nothing else is saved.
[[noreturn]] void KillOwnProcess();

}  // namespace pagewright::modProcess
