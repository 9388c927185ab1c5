#include "keelbase/runtime/ClassLoader.h"

#include "keelbase/core/ThreadState.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>

namespace keelbase {

namespace {

const int kAnchor = 0;  // an address inside the core library's own file

// Loading and registration run once per process and file, under this lock.
struct Loaded {
    std::mutex mutex;
    QHash<QString, QString> libraryOfPath;  // absolute path -> registry name
};

Loaded& loaded()
{
    static Loaded* instance = new Loaded;  // lives until the process ends, like the files it loaded
    return *instance;
}

bool writableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

QString canonical(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath(); }

// Folders the program writes content into never hold code it loads.
bool isContentFolder(const QString& folder)
{
    const QString mainPath = ThreadState::current().mainPath;
    for (const QString& f : {canonical(QDir::tempPath()), canonical(mainPath),
                             canonical(mainPath.isEmpty() ? QString() : QDir(mainPath).filePath("Temporary"))})
        if (!f.isEmpty() && f == folder) return true;
    return false;
}

// The absolute path of sLibrary when it names a regular file directly in the
// library folder that neither group nor others may write, nor its folder.
std::optional<QString> resolve(const QString& sLibrary)
{
    const QString folder = modCreateObj::libraryFolder();
    if (folder.isEmpty() || sLibrary.isEmpty() || sLibrary.contains(QChar(0))) return std::nullopt;
    QString name = sLibrary;
    if (sLibrary.startsWith(u'/')) {
        const QFileInfo info(sLibrary);
        if (canonical(info.path()) != folder) return std::nullopt;
        name = info.fileName();
    }
    if (name.isEmpty() || name.contains(u'/') || name == "." || name == "..") return std::nullopt;
    if (isContentFolder(folder)) return std::nullopt;

    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    struct stat folderStat {};
    struct stat fileStat {};
    const bool ok = ::fstat(dir, &folderStat) == 0 && !writableByOthers(folderStat) &&
                    ::fstatat(dir, QFile::encodeName(name).constData(), &fileStat, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(fileStat.st_mode) && !writableByOthers(fileStat);
    ::close(dir);
    if (!ok) return std::nullopt;
    return folder + u'/' + name;
}

// Loads the file once (never unloaded), calls its class entry once and
// answers the library name its classes are registered under.
std::optional<QString> loadLibrary(const QString& sLibrary)
{
    const std::optional<QString> path = resolve(sLibrary);
    if (!path) return std::nullopt;
    Loaded& l = loaded();
    std::lock_guard lock(l.mutex);
    if (auto it = l.libraryOfPath.constFind(*path); it != l.libraryOfPath.constEnd()) return *it;

    const QByteArray file = QFile::encodeName(*path);
    void* handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) handle = ::dlopen(file.constData(), RTLD_NOW);
    if (!handle) {
        ::dlerror();  // the failure answers Nothing; its text is dropped
        return std::nullopt;
    }
    void* entry = ::dlsym(handle, pw::kClassEntrySymbol);
    // dlsym also searches the libraries the file links: the entry must be the file's own.
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info{};
    if (!entry || ::dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 ||
        !::dladdr1(entry, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || holder != own) {
        ::dlerror();
        return std::nullopt;
    }
    const char* library = reinterpret_cast<const char* (*)()>(entry)();
    if (!library || !*library) return std::nullopt;
    const QString name = QString::fromUtf8(library);
    l.libraryOfPath.insert(*path, name);
    return name;
}

}  // namespace

QString modCreateObj::libraryFolder()
{
    static const QString folder = [] {
        Dl_info info{};
        if (!::dladdr(&kAnchor, &info) || !info.dli_fname) return QString();
        return canonical(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
    }();
    return folder;
}

bool modCreateObj::ListCoClasses(const QString& path, QStringList& list)
{
    list.clear();
    const std::optional<QString> library = loadLibrary(path);
    if (!library) return false;
    list = pw::ClassRegistry::classesOf(*library);
    return true;
}

pw::Ref<pw::Object> modCreateObj::CreateObjectFromFile(const QString& path, const QString& className)
{
    const std::optional<QString> library = loadLibrary(path);
    if (!library) return {};
    for (const QString& c : pw::ClassRegistry::classesOf(*library))
        if (c.compare(className, Qt::CaseInsensitive) == 0) return pw::ClassRegistry::create(*library, c);
    return {};
}

pw::Ref<pw::Object> ClassLoader::Load(const QString& sLibrary, const QString& sClass)
{
    return modCreateObj::CreateObjectFromFile(sLibrary, sClass);
}

const pw::MemberTable* ClassLoader::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable table = pw::MemberTable().method("Load", member(&ClassLoader::Load));
    return &table;
}

}  // namespace keelbase
