#pragma once
// Names of cached copies of remote files. The file-store client and the page
// library's remote fetch both name a copy with these functions, so the two
// always agree on where a copy lies.
//
// A copy of the remote file `name` on host:port is called
//   digest(host + ":" + port + ":" + name) + suffix(name)
// where the digest is the MD5 of the key's code page 936 bytes as 32
// upper-case hexadecimal digits, and the suffix is ".tmp" for a ".pg" file
// (any letter case), else the name's extension when it is a point and 1 to
// 16 ASCII letters, digits or "_", else nothing. So a name sent by a page or
// a server never puts a file outside the cache folder: no cache name holds a
// separator or a control character.

#include "keelbase/core/Api.h"

#include <QString>

#include <cstdint>

namespace keelbase::cacheName {

// 32 upper-case hexadecimal digits of the MD5 of the text's code page 936
// bytes (GB18030 beyond it).
KEELBASE_API QString md5Text(const QString& text);
// The suffix of the copy of a remote file, after the last "\" or "/".
KEELBASE_API QString suffixOf(const QString& remoteName);
// The copy's file name (no folder). The host is taken as given: "" stays "".
KEELBASE_API QString fileName(const QString& host, int32_t port, const QString& remoteName);
// The copy's local path in the cache folder.
KEELBASE_API QString pathIn(const QString& cacheFolder, const QString& host, int32_t port, const QString& remoteName);
// Whether a file name is one fileName can give: 32 upper-case hexadecimal
// digits and a suffix of the rule.
KEELBASE_API bool isCacheFileName(const QString& name);

}  // namespace keelbase::cacheName
