#pragma once
// The dialogs as the commands call them: each a replaceable hook, the
// program's own registered at start-up (registerProgramDialogs; tests
// install scripted fakes). A hook left empty makes its command do nothing.

#include "platform/Object.h"

#include "keelbase/core/ArrayList.h"

#include <QRect>
#include <QString>

#include <functional>

namespace sheetcraft {
class IWSObject;
}

namespace pagewright::shell {

class frmPageViewer;

// The search window, shown modally over a page window: its text, the
// search's kind (0 tags, 1 full text, negative none), the list it shows
// when it does not search (null: none) and its title (empty: its own).
struct SearchRequest {
    frmPageViewer* window = nullptr;
    QString text;
    int32_t kind = -1;
    pw::Ref<keelbase::ArrayList> list;
    QString title;
};

// The text and picture format dialog, modal over a page window.
void showFormatDialogOver(frmPageViewer* viewer, const pw::Ref<sheetcraft::IWSObject>& copy);

// Packs the start page (modCompile.h) and adds the package file to the
// main window's explorer.
QString packIntoExplorer(const QString& startPage, const QString& target, bool highQuality);

struct LaterDialogs {
    std::function<void(const SearchRequest&)> search;
    // The focus view over a page window's rectangle: True its holes mode,
    // False its wiping mode.
    std::function<void(frmPageViewer*, QRect, bool holes)> focus;
    std::function<void()> publish;
    // The packing dialog with its start page.
    std::function<void(const QString& startPage)> compile;
    // The control choice; null when nothing was chosen.
    std::function<pw::Ref<pw::Object>()> chooseActiveX;
    // A presentation's settings, right after it was inserted from a file.
    std::function<void(const pw::Ref<sheetcraft::IWSObject>&)> presentationSettings;
    // The music window: modeless from the view menu, modal in a preview.
    std::function<void(bool modal)> showMusic;
    // Packing a start page into a package file with the high-quality flag;
    // the answer is empty on success, else the problem's text. The packing
    // itself, handing the package to the main window's explorer, unless
    // replaced.
    std::function<QString(const QString& startPage, const QString& target, bool highQuality)> pack = packIntoExplorer;
    // The link dialog on a shallow copy of the selected object; it changes
    // the copy's link when the user confirms.
    std::function<void(const pw::Ref<sheetcraft::IWSObject>& copy)> setSuperLink;
    // The format dialog on a shallow copy of the selected object; the text
    // and picture format dialog unless replaced.
    std::function<void(frmPageViewer*, const pw::Ref<sheetcraft::IWSObject>& copy)> format = showFormatDialogOver;
};

// The registered hooks; each member may be empty.
LaterDialogs& laterDialogs();
// Registers the program's own dialogs (packing, publishing, the link
// dialog, the control insertion, the search and focus views) where no hook is registered yet;
// start-up calls it.
void registerProgramDialogs();


// The key of the explorer's node being dragged (empty when none); the
// explorer sets it when a drag of one of its nodes starts.
QString& explorerDragNodeKey();

}  // namespace pagewright::shell
