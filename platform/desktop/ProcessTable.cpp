#include "platform/desktop/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <mutex>

namespace pw::desktop {

namespace {

class ProcFsTable final : public ProcessTable {
public:
    std::vector<ProcessEntry> processes() const override
    {
        std::vector<ProcessEntry> entries;
        const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            bool numeric = false;
            const int64_t id = name.toLongLong(&numeric);
            if (!numeric || id <= 0) continue;
            const QByteArray folder = "/proc/" + name.toLatin1();
            struct stat info {};
            if (::stat(folder.constData(), &info) != 0) continue;  // ended meanwhile
            QString exe = exeBaseName(folder);
            if (exe.isEmpty()) continue;
            entries.push_back({id, info.st_uid, exe});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const ProcessEntry& a, const ProcessEntry& b) { return a.id < b.id; });
        return entries;
    }

    bool kill(int64_t id) override { return id > 0 && ::kill(static_cast<pid_t>(id), SIGKILL) == 0; }

private:
    // The executable link's base name, or the command name when the link
    // cannot be read (another user's process, a kernel thread).
    static QString exeBaseName(const QByteArray& folder)
    {
        char target[4096];
        const ssize_t n = ::readlink((folder + "/exe").constData(), target, sizeof target - 1);
        if (n > 0) {
            QString path = QFile::decodeName(QByteArray(target, n));
            // The kernel marks an executable replaced since the start.
            if (path.endsWith(QLatin1StringView(" (deleted)"))) path.chop(10);
            return QFileInfo(path).fileName();
        }
        QFile comm(QString::fromLatin1(folder + "/comm"));
        if (!comm.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(comm.readAll()).trimmed();
    }
};

std::mutex processTableMutex;
std::shared_ptr<ProcessTable>& installedProcessTable()
{
    static std::shared_ptr<ProcessTable> table = std::make_shared<ProcFsTable>();
    return table;
}

std::shared_ptr<ProcessTable> currentProcessTable()
{
    std::lock_guard lock(processTableMutex);
    return installedProcessTable();
}

}  // namespace

namespace processes {

void install(std::shared_ptr<ProcessTable> table)
{
    std::lock_guard lock(processTableMutex);
    installedProcessTable() = table ? std::move(table) : std::make_shared<ProcFsTable>();
}

void reset() { install(nullptr); }

int64_t findByExeName(const QString& name)
{
    const std::shared_ptr<ProcessTable> table = currentProcessTable();
    for (const ProcessEntry& e : table->processes())
        if (e.exeName.compare(name, Qt::CaseInsensitive) == 0) return e.id;
    return 0;
}

bool terminateOwnUsers(int64_t id)
{
    const std::shared_ptr<ProcessTable> table = currentProcessTable();
    const uid_t self = ::getuid();
    for (const ProcessEntry& e : table->processes())
        if (e.id == id) return e.user == self && table->kill(id);
    return false;
}

}  // namespace processes

}  // namespace pw::desktop
