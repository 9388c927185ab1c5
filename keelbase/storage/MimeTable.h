#pragma once
// The extension-to-MIME table that packages record for added files and the
// HTTP classes send as content types, with its two look-up rules.

#include "keelbase/core/Api.h"
#include <QString>

#include <span>
#include <string_view>

namespace keelbase {

struct KEELBASE_API MimeRow {
    std::string_view extension;  // lower case, without the dot
    std::string_view type;
};

inline constexpr std::string_view kDefaultMimeType = "application/octet-stream";

// Every row in table order; "tsv" has two rows of the same type.
KEELBASE_API std::span<const MimeRow> mimeTable();

// The type of an extension given without its dot ("jpg"): lower-cased, then
// compared whole with the table's extensions. Nothing is trimmed, so ".jpg"
// or " jpg" gives the default type.
KEELBASE_API QString mimeTypeOfExtension(const QString& extension);

// The package rule (Storage.pGetMIME): the first character of fileExt, its
// dot, is dropped whatever it is and the rest is looked up as above. So "txt"
// is looked up as "xt", and ".tar.gz" as "tar.gz".
KEELBASE_API QString mimeTypeOf(const QString& fileExt);

}  // namespace keelbase
