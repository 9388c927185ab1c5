#include "keelbase/core/LibArchive.h"

#include <QLibrary>

#include <mutex>

namespace keelbase::libarchive {

namespace {

struct LoadedArchive {
    Functions functions{};
    bool ok = false;
    QString why;
};

LoadedArchive& loadedState()
{
    static LoadedArchive state;
    return state;
}

void loadFunctions(LoadedArchive& state)
{
    // The library stays loaded for the life of the process.
    QLibrary library(QStringLiteral("archive"), 13);
    if (!library.load()) {
        state.why = QStringLiteral("the archive library cannot be loaded (%1)").arg(library.errorString());
        return;
    }
    Functions& f = state.functions;
    bool all = true;
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
        if (!slot) {
            all = false;
            state.why = QStringLiteral("the archive library lacks %1").arg(QLatin1String(name));
        }
    };
    bind(f.archive_read_new, "archive_read_new");
    bind(f.archive_read_free, "archive_read_free");
    bind(f.archive_read_support_format_rar, "archive_read_support_format_rar");
    bind(f.archive_read_support_format_rar5, "archive_read_support_format_rar5");
    bind(f.archive_read_support_format_zip, "archive_read_support_format_zip");
    bind(f.archive_read_set_format_option, "archive_read_set_format_option");
    bind(f.archive_read_open2, "archive_read_open2");
    bind(f.archive_read_open_memory, "archive_read_open_memory");
    bind(f.archive_read_next_header, "archive_read_next_header");
    bind(f.archive_read_data, "archive_read_data");
    bind(f.archive_errno, "archive_errno");
    bind(f.archive_set_error, "archive_set_error");
    bind(f.archive_entry_pathname, "archive_entry_pathname");
    bind(f.archive_entry_pathname_utf8, "archive_entry_pathname_utf8");
    bind(f.archive_entry_size, "archive_entry_size");
    bind(f.archive_entry_size_is_set, "archive_entry_size_is_set");
    bind(f.archive_entry_filetype, "archive_entry_filetype");
    bind(f.archive_entry_hardlink, "archive_entry_hardlink");
    bind(f.archive_entry_is_encrypted, "archive_entry_is_encrypted");
    state.ok = all;
}

}  // namespace

const Functions* load(QString* why)
{
    static std::once_flag once;
    LoadedArchive& state = loadedState();
    std::call_once(once, [&] { loadFunctions(state); });
    if (!state.ok && why) *why = state.why;
    return state.ok ? &state.functions : nullptr;
}

const Functions& loaded()
{
    Q_ASSERT(loadedState().ok);
    return loadedState().functions;
}

}  // namespace keelbase::libarchive
