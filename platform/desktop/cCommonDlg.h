#pragma once
// The system's common-dialog class over the dialog service
// (platform/window/Dialogs.h): open, save, folder and colour choosers with
// their by-reference results written back as the class gives them, the
// outputs of a cancelled dialog included. Paths are local paths ("/" as
// separator). The page library carries the same class, so it lives here.
//
// Also here: the open chooser's view command (modCommonDlg2), the plain
// open chooser of the main window (modCommonDlg.ShowOpenFile) and the
// source of the default folder of the open chooser, which the page library
// installs (its data root's users folder); until then the user's home.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/desktop/Api.h"

namespace pw::desktop {

// The open dialog's flags the class sets.
namespace ofn {
inline constexpr int32_t kReadOnly = 0x1;
inline constexpr int32_t kOverwritePrompt = 0x2;
inline constexpr int32_t kHideReadOnly = 0x4;
inline constexpr int32_t kEnableHook = 0x20;
inline constexpr int32_t kEnableTemplate = 0x40;
inline constexpr int32_t kAllowMultiSelect = 0x200;
inline constexpr int32_t kFileMustExist = 0x1000;
inline constexpr int32_t kExplorerHookSizing = 0x880020;
}  // namespace ofn

class PW_DESKTOP_API cCommonDlg : public virtual Object {
public:
    cCommonDlg();
    ~cCommonDlg() override;

    bool VBGetOpenFileName(QString& sPath, QString& sFileTitles, bool FileMustExist, bool MultiSelect, bool& ReadOnly,
                           bool HideReadOnly, QString& Filter, int32_t& FilterIndex, const QString& InitDir,
                           const QString& DlgTitle, const QString& DefaultExt, int32_t Owner, int32_t& Flags,
                           bool bHideBar, int32_t lShInitView);
    bool VBGetSaveFileName(QString& FileName, QString& FileTitle, bool OverWritePrompt, QString& Filter,
                           int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                           const QString& DefaultExt, int32_t Owner, int32_t& Flags, bool& bOutOverWrite);
    QString VBGetDirectory(const QString& sTitle, int32_t lhWnd);
    // Color is a COLORREF; -1 after a cancel.
    bool VBChooseColor(int32_t& Color, bool AnyColor, bool FullOpen, bool PreventFullOpen, int32_t Owner,
                       const Variant& Unused = {});
    void SetOSVersion();
    // False: no Windows version runs here.
    bool IsWin2000Plus() const { return false; }

    // The size the open record would have: 76, as on the later systems.
    int32_t OpenRecordSize() const { return openRecordSize_; }
    // The custom colours (COLORREF) kept between colour calls.
    const std::array<uint32_t, 16>& CustomColors() const { return customColors_; }

    const MemberTable* memberTable() const override;

private:
    std::array<uint32_t, 16> customColors_{};
    int32_t openRecordSize_ = 76;
};

// The open chooser's default folder: installs the source (nothing: the
// user's home folder).
PW_DESKTOP_API void installUsersFolderSource(std::function<QString()> source);
PW_DESKTOP_API QString defaultDialogFolder();

namespace modCommonDlg2 {
// The view command of the open chooser that VBGetOpenFileName opens with a
// command other than 1: its file list shows icons with thumbnails of
// pictures (the command of the shell's thumbnail view, 28717, and any other
// but 1). Kept for the process.
PW_DESKTOP_API void SetDialogViewCommand(int32_t command);
PW_DESKTOP_API int32_t DialogViewCommand();
}  // namespace modCommonDlg2

namespace modCommonDlg {
// filter in the system form: description, zero character, pattern, zero
// character … . The chosen path exactly as chosen ("" on cancel); several
// files as the folder, a zero character and the names separated by zero
// characters. The
// pair chosen last is where the next call starts; an empty folder starts
// in the user's home folder.
PW_DESKTOP_API QString ShowOpenFile(int32_t Owner, const QString& Title, const QString& Filter, bool MultiSelect,
                                    const QString& InitDir);
}  // namespace modCommonDlg

}  // namespace pw::desktop
