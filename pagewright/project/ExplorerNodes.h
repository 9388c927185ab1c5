#pragma once
// What the project explorer knows of a node without a window: its tag (the
// type digit followed by the full local path), the record read from it, the
// names it gives new items, the chooser filter of an export, the greyed
// picture of a cut item and the listing of a folder.

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace pagewright::project {

// Node types, the first character of a tag.
enum NodeType : int32_t { kRootNode = 0, kFolderNode = 1, kFileNode = 2 };

struct NodeInfo {
    int32_t Type = -1;  // -1 for a tag that does not begin with a digit
    QString Path;
    QString Ext;  // with its point; empty when the name has none
};

QString nodeTag(int32_t type, const QString& path);
NodeInfo nodeInfoOf(const QString& tag);
// Same type, path and extension equal without regard to case.
bool sameNodeInfo(const NodeInfo& a, const NodeInfo& b);

// The last component of a path (a trailing "/" disregarded).
QString lastComponent(const QString& path);
// Its extension from the last point, with the point; empty when none.
QString extensionOf(const QString& path);
// The last component without its extension.
QString stemOf(const QString& path);
// The folder part, without a trailing "/".
QString folderOf(const QString& path);
// The path with one "/" at its end.
QString withSlash(const QString& path);

// The export chooser's filter for an extension with its point.
QString filterForExtension(const QString& ext);

// A free name among a node's children: base, then the stem of base (base
// without ext) followed by " 1", " 2" … and ext. A name is taken when a
// child's text, cut before ext when it ends with it, equals the stem
// (exact case), or when anything of the full name exists in folder.
QString uniqueChildName(const QStringList& childTexts, const QString& folder, const QString& base,
                        const QString& ext = {});

// The grey level of a colour: (9798 R + 19235 G + 3735 B) / 32768, rounded
// half to even.
int greyLevel(QRgb colour);
// Every pixel of the picture at its grey level, alpha kept.
QImage greyed(const QImage& picture);

// The hidden help folder: a path that begins with the users folder and
// "HelpCenter", without regard to case.
bool isHelpCenterPath(const QString& path, const QString& usersFolder);

// A folder's sub-folders and files as full paths, in the order the tree
// shows them. The default sorts by name (case-folded, then ordinal); a
// folder that cannot be listed gives nothing. Tests install their own.
class FolderListing {
public:
    virtual ~FolderListing() = default;
    virtual QStringList folders(const QString& folder) = 0;
    virtual QStringList files(const QString& folder) = 0;
};
FolderListing& folderListing();
// The default, the disk's.
std::shared_ptr<FolderListing> diskListing();
// Null puts the default back.
void installFolderListing(std::shared_ptr<FolderListing> listing);
// Names sorted as the default listing sorts them.
void sortByName(QStringList& names);

}  // namespace pagewright::project
