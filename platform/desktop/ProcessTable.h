#pragma once
// The process table: the processes of the machine with their executable's
// base name and their user, and ending one. The Linux table reads /proc;
// tests install a fake.

#include <sys/types.h>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/desktop/Api.h"

namespace pw::desktop {

struct ProcessEntry {
    int64_t id = 0;
    uid_t user = 0;
    QString exeName;  // base name of the executable
};

class PW_DESKTOP_API ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Every process that could be read, in ascending id order.
    virtual std::vector<ProcessEntry> processes() const = 0;
    // Sends SIGKILL; answers whether it was sent.
    virtual bool kill(int64_t id) = 0;
};

namespace processes {

// The /proc table is in use until a test installs another.
PW_DESKTOP_API void install(std::shared_ptr<ProcessTable> table);
PW_DESKTOP_API void reset();

// The id of the first process (ascending ids) whose executable's base name
// equals name without regard to case; 0 when none.
PW_DESKTOP_API int64_t findByExeName(const QString& name);
// Kills the process when it belongs to the calling user; answers whether
// the signal was sent.
PW_DESKTOP_API bool terminateOwnUsers(int64_t id);

}  // namespace processes

}  // namespace pw::desktop
