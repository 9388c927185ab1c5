#pragma once
// Typed list operations on the window of a combo box or list box, by its
// handle: what the system's list messages did, without messages (a message
// carries two 32-bit numbers and no address, so texts cannot travel in one).
// The window is an adopted QComboBox or QListWidget of the calling thread;
// a handle that names no such window (0, a closed window, a window of
// another kind) answers as an empty list: count 0, no selection, empty
// texts, and changes nothing.
//
// Texts stay Unicode on the way in and out. The searches compare without
// regard to letter case, from the top of the list. The operations keep the
// list's order: a list that sorts itself moves entries the caller placed.

#include "platform/window/Api.h"
#include "platform/window/Messages.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace pw::window::list {

// Append an entry (CB_ADDSTRING, LB_ADDSTRING); its position, or -1.
PW_WINDOW_API int32_t append(Handle list, const QString& text);
// Append entries in one step, in order, as append does each; the position
// of the first, or -1 (none given, or no list).
PW_WINDOW_API int32_t appendAll(Handle list, const QStringList& texts);
// Insert at a position from 0 to the count (CB_INSERTSTRING,
// LB_INSERTSTRING); -1 appends. The position, or -1 outside the list.
PW_WINDOW_API int32_t insert(Handle list, int32_t index, const QString& text);
// Delete the entry at a position (CB_DELETESTRING, LB_DELETESTRING); the
// number left, or -1 outside the list.
PW_WINDOW_API int32_t remove(Handle list, int32_t index);
// Delete every entry (CB_RESETCONTENT, LB_RESETCONTENT).
PW_WINDOW_API void clear(Handle list);
// Number of entries (CB_GETCOUNT, LB_GETCOUNT).
PW_WINDOW_API int32_t count(Handle list);
// The selected position, or -1 (CB_GETCURSEL, LB_GETCURSEL; a list box of
// several selections answers its current entry).
PW_WINDOW_API int32_t currentIndex(Handle list);
// Select a position, -1 clearing the selection (CB_SETCURSEL,
// LB_SETCURSEL); the position selected, -1 when none (also outside the list).
PW_WINDOW_API int32_t select(Handle list, int32_t index);
// The first entry equal to text (CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT),
// or that begins with it (CB_FINDSTRING, LB_FINDSTRING); -1 when none.
PW_WINDOW_API int32_t findExact(Handle list, const QString& text);
PW_WINDOW_API int32_t findPrefix(Handle list, const QString& text);
// The length of an entry's text, -1 outside the list (CB_GETLBTEXTLEN,
// LB_GETTEXTLEN), and the text, empty outside it (CB_GETLBTEXT, LB_GETTEXT).
PW_WINDOW_API int32_t textLength(Handle list, int32_t index);
PW_WINDOW_API QString text(Handle list, int32_t index);

// Combo boxes only.
// Whether the drop-down list is open (CB_GETDROPPEDSTATE).
PW_WINDOW_API bool isDroppedDown(Handle combo);
// The extended keyboard interface (CB_SETEXTENDEDUI): on, the Down key
// opens the list; off, Qt's own keys.
PW_WINDOW_API void setExtendedUi(Handle combo, bool on);
PW_WINDOW_API bool extendedUi(Handle combo);
// The combo box's edit window (its line edit, adopted), 0 for a combo box
// without one.
PW_WINDOW_API Handle editWindow(Handle combo);

// List boxes only.
// Number of selected entries (LB_GETSELCOUNT); -1 for a list box of one
// selection.
PW_WINDOW_API int32_t selectedCount(Handle list);
// Whether an entry is selected (LB_GETSEL).
PW_WINDOW_API bool isSelected(Handle list, int32_t index);
// The selected positions, in order (LB_GETSELITEMS).
PW_WINDOW_API std::vector<int32_t> selectedPositions(Handle list);
// The width in pixels the list can scroll (LB_SETHORIZONTALEXTENT): past
// the list's own width it shows its horizontal scroll bar.
PW_WINDOW_API void setHorizontalExtent(Handle list, int32_t width);
PW_WINDOW_API int32_t horizontalExtent(Handle list);

// An edit window's text (an adopted line edit); empty for any other handle.
PW_WINDOW_API QString editText(Handle edit);
PW_WINDOW_API void setEditText(Handle edit, const QString& text);

}  // namespace pw::window::list
