#pragma once
// libarchive, loaded when the first RAR archive or presentation file is
// read (or the library's set-up checks it): it brings ACL, compression and
// XML libraries with it, which runs that read neither need not load.

#include "keelbase/core/Api.h"

#include <archive.h>
#include <archive_entry.h>

#include <QString>

namespace keelbase::libarchive {

struct Functions {
    decltype(&::archive_read_new) archive_read_new;
    decltype(&::archive_read_free) archive_read_free;
    decltype(&::archive_read_support_format_rar) archive_read_support_format_rar;
    decltype(&::archive_read_support_format_rar5) archive_read_support_format_rar5;
    decltype(&::archive_read_support_format_zip) archive_read_support_format_zip;
    decltype(&::archive_read_set_format_option) archive_read_set_format_option;
    decltype(&::archive_read_open2) archive_read_open2;
    decltype(&::archive_read_open_memory) archive_read_open_memory;
    decltype(&::archive_read_next_header) archive_read_next_header;
    decltype(&::archive_read_data) archive_read_data;
    decltype(&::archive_errno) archive_errno;
    decltype(&::archive_set_error) archive_set_error;
    decltype(&::archive_entry_pathname) archive_entry_pathname;
    decltype(&::archive_entry_pathname_utf8) archive_entry_pathname_utf8;
    decltype(&::archive_entry_size) archive_entry_size;
    decltype(&::archive_entry_size_is_set) archive_entry_size_is_set;
    decltype(&::archive_entry_filetype) archive_entry_filetype;
    decltype(&::archive_entry_hardlink) archive_entry_hardlink;
    decltype(&::archive_entry_is_encrypted) archive_entry_is_encrypted;
};

// Loads the library once; null when it or one of its functions is missing,
// with the reason in *why.
KEELBASE_API const Functions* load(QString* why = nullptr);

// The loaded functions; only after load() has answered them.
KEELBASE_API const Functions& loaded();

}  // namespace keelbase::libarchive
