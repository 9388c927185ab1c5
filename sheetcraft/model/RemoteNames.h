#pragma once
// Names of the remote file store as pages hold them, and where their copies
// lie here.
//
// A remote name comes from page content (a picture's file, a link, a
// component), so it is hostile until checked: isRemoteNameAccepted is the
// one check every remote branch applies before anything is sent. A name
// that passes is sent and hashed exactly as given.

#include "sheetcraft/Api.h"

#include <QString>

namespace sheetcraft {

// The longest remote name, in code-page-936 bytes.
inline constexpr qsizetype kLongestRemoteName = 4096;

// False for the empty name, a name longer than kLongestRemoteName bytes, a
// name holding ":" (a drive or a scheme) or a control character, one
// starting with "/" or "\", and one with a ".." segment (between "/" or "\").
SHEETCRAFT_API bool isRemoteNameAccepted(const QString& name);

// The folder of fetched copies: "Temporary/" under the data root of the
// process-wide data provider (keelbase::paths::dataRoot() while it has
// none), with a trailing "/". Made with mode 0700 when missing; the folder
// is answered even when it cannot be made, and the fetch then finds no copy.
SHEETCRAFT_API QString remoteCacheFolder();

// Whether path names a file directly inside cacheFolder (compared as
// cleaned absolute paths; the file need not exist).
SHEETCRAFT_API bool isDirectlyInFolder(const QString& path, const QString& cacheFolder);

// The digest text of the cache rule: 32 upper-case hexadecimal digits of
// the MD5 of the text's code-page-936 bytes.
SHEETCRAFT_API QString remoteDigestText(const QString& text);

}  // namespace sheetcraft
