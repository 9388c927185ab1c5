#pragma once
// Packing: a start page and everything it reaches become one package folder
// holding the package file "起始页.pgst" (the package store) or
// "起始页.pgst2" (the SQLite store) and the folder "Datas" for large files.
//
// The package's items, in the order they are added:
//
//   item            key                               type  category     memo              compressed
//   header          "Header" = "PagePackage"          4     -            -                 yes
//   version         "Version" = "1.0.0.0"             4     -            -                 yes
//   high quality    "IsHighQuality" = "1" / "0"       4     -            -                 no
//   save-as ban     "CanNotSaveAs" = "True" / "False" 4     -            -                 no
//   then the walk's items:
//   page            start page key or page key        129   "pg"         caption|memo      yes
//   thumbnail       page key + ".1"                   257   "pgimg"      -                 no
//   text            index key                         4/12  "text"       page key          yes
//   picture         index key                         3     ext          -                 only ".bmp"
//   PNG picture     index key                         65    "png"        -                 no
//   other file      file key ({GUID} + ext)           1     ext          -                 no
//
// The start page key is "{0F23E07F-2238-4828-B322-8B159BEB9EAE}.pg", a page
// key a new braced GUID + ".pg", an index key the decimal index the item
// receives. A non-picture over 1,048,576 bytes is not an item: it is copied
// to the package folder under the key "Datas\" + {GUID} + ext. A page's own
// two items follow every item its objects and the pages first reached from
// it have added. Every reference inside a packed page is rewritten to the
// key it was packed under (a missing file clears it).

#include <QString>

#include <functional>

namespace pagewright::project::modCompile {

// The key of a package's start page, which the viewer opens first.
QString startPageKey();

// Packs sStartPage into the package that sTarget (".pgst" or ".pgst2", any
// case) names. Asks whether readers may save page contents elsewhere.
// Answers "" when done, after handing the package file to addFile (the
// explorer's AddFile); otherwise the problem's text for the user, with no
// folder or file of this call left behind.
QString Pack(const QString& sStartPage, const QString& sTarget, bool bHighQuality,
             const std::function<void(const QString& packageFile)>& addFile = {});

}  // namespace pagewright::project::modCompile
