#include "keelbase/core/LibArchive.h"

#include "platform/LoadedLibrary.h"

namespace keelbase::libarchive {

namespace {

void bindAll(pw::LibraryBinder& b, Functions& f)
{
    b.bind(f.archive_read_new, "archive_read_new");
    b.bind(f.archive_read_free, "archive_read_free");
    b.bind(f.archive_read_support_format_rar, "archive_read_support_format_rar");
    b.bind(f.archive_read_support_format_rar5, "archive_read_support_format_rar5");
    b.bind(f.archive_read_support_format_zip, "archive_read_support_format_zip");
    b.bind(f.archive_read_set_format_option, "archive_read_set_format_option");
    b.bind(f.archive_read_open2, "archive_read_open2");
    b.bind(f.archive_read_open_memory, "archive_read_open_memory");
    b.bind(f.archive_read_next_header, "archive_read_next_header");
    b.bind(f.archive_read_data, "archive_read_data");
    b.bind(f.archive_errno, "archive_errno");
    b.bind(f.archive_set_error, "archive_set_error");
    b.bind(f.archive_entry_pathname, "archive_entry_pathname");
    b.bind(f.archive_entry_pathname_utf8, "archive_entry_pathname_utf8");
    b.bind(f.archive_entry_size, "archive_entry_size");
    b.bind(f.archive_entry_size_is_set, "archive_entry_size_is_set");
    b.bind(f.archive_entry_filetype, "archive_entry_filetype");
    b.bind(f.archive_entry_hardlink, "archive_entry_hardlink");
    b.bind(f.archive_entry_is_encrypted, "archive_entry_is_encrypted");
}

pw::LoadedLibrary<Functions>& library()
{
    static pw::LoadedLibrary<Functions> loaded(QStringLiteral("archive"), 13, QStringLiteral("the archive library"), bindAll);
    return loaded;
}

}  // namespace

const Functions* load(QString* why) { return library().load(why); }

const Functions& loaded() { return library().loaded(); }

}  // namespace keelbase::libarchive
